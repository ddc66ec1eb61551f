#pragma once
// Paints a form model with QPainter: the visual tree in z-order, each control by its kind, with
// its geometry, opacity (multiplied down the tree), rotation and clipping. Holds the little view
// state that is not the model's: which control is pressed, scroll offsets of memos and grids,
// the spinner's phase.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/qt/FormDamage.h"

namespace plat::qt {

class FormPainter {
 public:
  // Paints the whole client area of form.
  void PaintForm(QPainter& p, const TForm& form);
  // Paints what lies in exposed (window pixels); controls wholly outside it are skipped.
  void PaintForm(QPainter& p, const TForm& form, const QRectF& exposed);

  // Window pixels to repaint after a change of what: where it was painted last and where it is
  // now. None when that cannot be told (repaint everything).
  std::optional<QRect> Damage(const TFmxObject& what) const;
  // Window pixels of a change inside c's own pixels (area, control-local).
  static QRect DamageIn(const TControl& c, const TRectF& area);
  // what (or, when null, anything) changed as a whole: the kept frames of the charts it is or
  // holds are painted again. A chart's points moved in place keep its frame.
  void WholeChanged(const TFmxObject* what);

  // A change to repaint: the control whose painting shows it and the window pixels it touches.
  struct Change {
    const TControl* control;
    QRect area;
  };
  // The turns of the indicators that spin, as of the last paint.
  std::vector<Change> SpinningChanges() const;
  // Repaints region when the changes cover it: each change's control and what lies above it are
  // painted over a kept image of what lies beneath (made on first use); changes that overlap are
  // joined under the lower one. False, with nothing painted, when they do not cover region or a
  // control was not painted last time: paint the region whole then.
  bool PaintChanges(QPainter& p, const TForm& form, const QRegion& region,
                    const std::vector<Change>& changes);
  // The kept images beneath changes are stale where area was repainted whole.
  void BackdropsChanged(const QRect& area);

  // View state (set by the window's input handling).
  const TControl* pressed = nullptr;  // drawn pushed while the mouse is down on it
  const TControl* editing = nullptr;  // an editor widget covers it: only its frame is drawn
  const TControl* hovered = nullptr;
  double spinPhase = 0;  // turns of the activity indicator, 0..1
  // Set by PaintForm when something on screen moves by itself (an indicator spins).
  bool animating = false;

  // Vertical scroll of memos and grids, in pixels from their top.
  float ScrollOf(const TControl* c) const;
  void SetScroll(const TControl* c, float y);
  // Greatest useful scroll of a memo or grid (0 when everything fits).
  float MaxScroll(const TControl& c) const;
  // Forgets view state of controls that may be gone.
  void Forget(const TControl* c);

  // ---- geometry shared with input (control-local pixels) ----
  static constexpr float kDisabledOpacity = 0.7f;
  static constexpr int kIndicatorSpokes = 12;     // the activity indicator's spokes
  static QRectF SpinDownRect(const TControl& c);  // the "-" button of a spin box
  static QRectF SpinUpRect(const TControl& c);
  // Tab header rectangles by tab index (only visible tabs get one).
  static std::map<int, QRectF> TabHeaderRects(const TTabControl& t);
  // The grid's cell under a local point, honouring its scroll; false outside the cells.
  bool GridCellAt(const TStringGrid& g, QPointF local, int& col, int& row) const;
  // The grid cell's rectangle in local pixels after scrolling.
  QRectF GridCellRect(const TStringGrid& g, int col, int row) const;
  // Track bar: the value for a local point, and the thumb's centre.
  static double TrackValueAt(const TTrackBar& t, QPointF local);
  // Vertical scroll bar of a scroll box or list box (local pixels), when its content overflows.
  static std::optional<QRectF> ScrollThumb(const TControl& c);

 private:
  void PaintObject(QPainter& p, const TFmxObject& o, const TControl* parent, float opacity);
  // Records where c paints under the painter's current transform; true when it meets the
  // exposed area and must be drawn.
  bool RecordPainted(const QPainter& p, const TControl& c);
  void RecordSubtree(const TControl& c, const QRectF& subtree);
  void PaintSelf(QPainter& p, const TControl& c);
  void PaintOverlay(QPainter& p, const TControl& c);

  void PaintShape(QPainter& p, const TShape& s, const QPainterPath& path, float strokeInset);
  void PaintRectangle(QPainter& p, const TRectangle& r);
  void PaintButton(QPainter& p, const TCustomButton& b);
  void PaintCheck(QPainter& p, const TTextControl& c, bool checked, bool radio);
  void PaintSwitch(QPainter& p, const TSwitch& s);
  void PaintNumberBox(QPainter& p, const TCustomNumberBox& n);
  void PaintTrackBar(QPainter& p, const TTrackBar& t);
  void PaintArcDial(QPainter& p, const TArcDial& d);
  void PaintComboBox(QPainter& p, const TComboBox& c);
  void PaintListBox(QPainter& p, const TListBox& l);
  void PaintListItem(QPainter& p, const TListBoxItem& i);
  void PaintTabControl(QPainter& p, const TTabControl& t);
  void PaintMemo(QPainter& p, const TMemo& m);
  void PaintEdit(QPainter& p, const TEdit& e);
  void PaintGrid(QPainter& p, const TStringGrid& g);
  void PaintIndicator(QPainter& p, const TAniIndicator& a);
  void PaintPopup(QPainter& p, const TPopup& pp);
  static void DrawIndicator(QPainter& p, const QRectF& box, int lead);
  const QImage& IndicatorImage(const QSizeF& size, int lead, const QPaintDevice* device);

  const TForm* form_ = nullptr;
  // Measured when painted and when damaged, which Damage does from a const painter.
  mutable TextCache text_;
  QRectF exposed_;
  PaintedAreas painted_, previous_;
  std::vector<Change> spinning_;
  // Painting in passes around changed controls: beneath one (into its kept image), or above the
  // changes (each control only where it lies above a change's control).
  enum class Pass { All, Beneath, Above };
  Pass pass_ = Pass::All;
  const TControl* passAt_ = nullptr;
  bool passReached_ = false;
  struct PassItem {
    const TControl* control;
    QRect area;
    bool reached;
  };
  std::vector<PassItem> passItems_;
  // Above the changes, a subtree that holds no changed control and was painted nowhere near them
  // looks as it did: its records carry over (after the ones painted so far) and none of it is
  // walked with the painter. True when c's subtree was carried over.
  bool CarryOver(const TControl& c, const TControl* parent);
  void CarryRecords(const TControl& c, int shift, int& last);
  // The changed controls and their ancestors, during the pass above the changes.
  std::unordered_set<const TControl*> changedChain_;
  std::vector<Change> previousSpinning_;
  // Whether the pass draws a control that paints the window area painted, and where: in the pass
  // above the changes clip is set to the areas of the reached changes it meets.
  bool PassDraws(const QRectF& painted, QRegion& clip);
  void PaintClipped(QPainter& p, const QRegion& clip, const std::function<void()>& paint);
  // The clip the parents being painted set for their children, in window pixels, kept beside
  // the painter's so that a pass can clip to one rectangle (on which the raster engine keeps its
  // fast paths) instead of intersecting with the window's many-rectangle update region.
  class ParentsClip {
   public:
    // A parent clips to box under transform t.
    void Add(const QTransform& t, const QRectF& box);
    // The clip to one window rectangle inside the parents' clip; none when a turned parent
    // clips (then the painter's own clip must be intersected with).
    std::optional<QRect> Within(const QRect& area) const;

   private:
    bool known_ = true;
    std::optional<QRect> rect_;
  };
  ParentsClip parentsClip_;
  // The image of what lies beneath control inside rect, painted now.
  QImage PaintBeneath(const QPainter& p, const TForm& form, const TControl* control,
                      const QRect& rect);
  struct Backdrop {
    const TControl* control;
    int order;
    QRect rect;
    QImage image;
  };
  std::vector<Backdrop> backdrops_;
  // A chart's background, title, axes and the series beneath one that moves in place, kept while
  // only that series' points move, so that a moving marker repaints over the kept picture
  // instead of laying out every label and stroking every line.
  void PaintChartKeepingFrame(QPainter& p, const TChart& chart);
  struct ChartFrame {
    QSize size;
    qreal dpr = 0;
    std::vector<double> ranges;
    int steady = 0;  // the series kept in the picture: those beneath the first that moves
    QImage image;
  };
  std::map<const TChart*, ChartFrame> chartFrames_;
  int paintOrder_ = 0;
  std::map<std::tuple<int, int, int>, QImage> indicatorImages_;
  std::map<const TControl*, float> scroll_;
  std::map<const TControl*, int> memoScrollRequests_;
};

}  // namespace plat::qt
