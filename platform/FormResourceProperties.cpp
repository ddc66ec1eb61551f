// What each kind of control reads from a form resource: the ApplyProperty of every control,
// kept beside the loader so that a control and the way it is loaded change apart. Each one
// handles its own keys and hands the rest to its base; false means the key is unknown.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"

namespace plat {
namespace {

// Word tables for enumerated properties, handed to TPropValue::Enum. Several tables share words
// such as Center or None, and each table is read only by its own keys.
const std::vector<std::pair<const char*, TAlignLayout>> kAligns = {
    {"None", TAlignLayout::None},
    {"Top", TAlignLayout::Top},
    {"Left", TAlignLayout::Left},
    {"Right", TAlignLayout::Right},
    {"Bottom", TAlignLayout::Bottom},
    {"MostTop", TAlignLayout::MostTop},
    {"MostBottom", TAlignLayout::MostBottom},
    {"MostLeft", TAlignLayout::MostLeft},
    {"MostRight", TAlignLayout::MostRight},
    {"Client", TAlignLayout::Client},
    {"Contents", TAlignLayout::Contents},
    {"Center", TAlignLayout::Center},
    {"VertCenter", TAlignLayout::VertCenter},
    {"HorzCenter", TAlignLayout::HorzCenter},
    {"Horizontal", TAlignLayout::Horizontal},
    {"Vertical", TAlignLayout::Vertical}};

const std::vector<std::pair<const char*, TTextAlign>> kTextAligns = {
    {"Center", TTextAlign::Center},
    {"Leading", TTextAlign::Leading},
    {"Trailing", TTextAlign::Trailing}};

const std::vector<std::pair<const char*, TBrushKind>> kBrushKinds = {
    {"None", TBrushKind::None},
    {"Solid", TBrushKind::Solid},
    {"Gradient", TBrushKind::Gradient},
    {"Bitmap", TBrushKind::Bitmap}};

const std::vector<std::pair<const char*, TWrapMode>> kWraps = {
    {"Tile", TWrapMode::Tile},
    {"TileOriginal", TWrapMode::TileOriginal},
    {"TileStretch", TWrapMode::TileStretch},
    {"Original", TWrapMode::Original},
    {"Fit", TWrapMode::Fit},
    {"Stretch", TWrapMode::Stretch},
    {"Center", TWrapMode::Center}};

const std::vector<std::pair<const char*, TOrientation>> kOrientations = {
    {"Horizontal", TOrientation::Horizontal}, {"Vertical", TOrientation::Vertical}};

// "TextSettings.X" and "X" are the same key.
std::string StripPrefix(const std::string& key, const char* prefix) {
  // "TextSettings.Font.Size" becomes "Font.Size". A key without the prefix comes back unchanged,
  // so both spellings reach the same branch.
  const std::string p = prefix;
  return key.compare(0, p.size(), p) == 0 ? key.substr(p.size()) : key;
}

bool ApplyBounds(TBounds& b, const TPropValue& v, const std::string& key) {
  // key is what follows "Margins" or "Padding". Empty sets all four sides: one value gives the
  // same on each (Margins: 4), otherwise four values are passed in the order TBounds::Set takes
  // them. Any other suffix returns false, and TControl returns that directly, so the key is
  // reported as unknown.
  if (key.empty()) {
    if (v.Count() == 1)
      b.Set(v.Flt(0), v.Flt(0), v.Flt(0), v.Flt(0));
    else
      b.Set(v.Flt(0), v.Flt(1), v.Flt(2), v.Flt(3));
  } else if (key == ".Left") {
    b.SetLeft(v.Flt());
  } else if (key == ".Top") {
    b.SetTop(v.Flt());
  } else if (key == ".Right") {
    b.SetRight(v.Flt());
  } else if (key == ".Bottom") {
    b.SetBottom(v.Flt());
  } else {
    return false;
  }
  return true;
}

unsigned FontStyles(const TPropValue& v) {
  // ORs the style of every value, so "Font.Style: Bold Italic" gives fsBold | fsItalic. None adds
  // nothing, so None alone, or no values, clears every style.
  unsigned s = 0;
  for (std::size_t i = 0; i < v.Count(); ++i)
    s |= v.Enum<unsigned>({{"Bold", fsBold},
                           {"Italic", fsItalic},
                           {"Underline", fsUnderline},
                           {"StrikeOut", fsStrikeOut},
                           {"None", 0u}},
                          i);
  return s;
}

bool ApplyTextSettings(TTextSettings& ts, const TPropValue& v) {
  // Returns false for keys it does not know, so the caller can go on to its base class.
  const std::string k = StripPrefix(v.Key(), "TextSettings.");
  if (k == "Font.Family") {
    ts.Font().SetFamily(v.Str());
  } else if (k == "Font.Size") {
    ts.Font().SetSize(v.Flt());
  } else if (k == "Font.Style") {
    ts.Font().SetStyle(FontStyles(v));
  } else if (k == "Font") {  // Font: "Family" size
    // Shorthand: the family, then an optional size, e.g. Font: "Sans" 12. With one value only the
    // family changes.
    ts.Font().SetFamily(v.Str(0));
    if (v.Count() > 1) ts.Font().SetSize(v.Flt(1));
  } else if (k == "FontColor" || k == "Font.Color") {
    // FontColor and Font.Color are two spellings of the same setting.
    ts.SetFontColor(v.Colour());
  } else if (k == "HorzAlign") {
    ts.SetHorzAlign(v.Enum(kTextAligns));
  } else if (k == "VertAlign") {
    ts.SetVertAlign(v.Enum(kTextAligns));
  } else if (k == "WordWrap") {
    ts.SetWordWrap(v.Bool());
  } else if (k == "Trimming") {
    ts.SetTrimming(v.Enum<TTextTrimming>({{"None", TTextTrimming::None},
                                          {"Character", TTextTrimming::Character},
                                          {"Word", TTextTrimming::Word}}));
  } else {
    return false;
  }
  return true;
}

unsigned CornerSet(const TPropValue& v) {
  // Works like FontStyles: the corners of all values are ORed together, so All combined with
  // anything else stays All, and None adds nothing.
  unsigned s = 0;
  for (std::size_t i = 0; i < v.Count(); ++i)
    s |= v.Enum<unsigned>({{"TopLeft", crTopLeft},
                           {"TopRight", crTopRight},
                           {"BottomLeft", crBottomLeft},
                           {"BottomRight", crBottomRight},
                           {"All", crAll},
                           {"None", 0u}},
                          i);
  return s;
}

// Value, Min and Max of a control that keeps a value in a range.
template <class C>
bool ApplyRange(C& c, const TPropValue& v) {
  // Used by controls that have SetValue, SetMin and SetMax. Each key is set alone in file order,
  // so every call sees the keys set before it.
  const std::string& k = v.Key();
  if (k == "Value")
    c.SetValue(v.Num());
  else if (k == "Min")
    c.SetMin(v.Num());
  else if (k == "Max")
    c.SetMax(v.Num());
  else
    return false;
  return true;
}

// ReadOnly, OnChange and the text settings of a control the user types into.
template <class C>
bool ApplyEditing(C& c, TTextSettings& ts, const TPropValue& v) {
  // Keys other than ReadOnly and OnChange are tried as text settings. A false return therefore
  // means none of these matched, and the caller goes on to TControl.
  const std::string& k = v.Key();
  if (k == "ReadOnly")
    c.SetReadOnly(v.Bool());
  else if (k == "OnChange")
    c.OnChange = v.Handler<void(TComponent*)>(k);
  else
    return ApplyTextSettings(ts, v);
  return true;
}

}  // namespace

// ---- TFmxObject and TControl --------------------------------------------------------------------

bool TFmxObject::ApplyProperty(const TPropValue& v) {
  // End of every chain. Tag is the only key known here and must be a whole number. False for
  // anything else makes the loader report the key as unknown.
  if (v.Key() == "Tag") {
    Tag = v.Int();
    return true;
  }
  return false;
}

// Subclasses try their own keys first and call this afterwards, so a subclass key with the same
// name wins. Keys unknown here go to the object base.
bool TControl::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Position") {
    // Position takes two values, x then y. Position.X and X (and the Y pair) each set a single
    // coordinate.
    SetPosition(v.Flt(0), v.Flt(1));
  } else if (k == "Position.X" || k == "X") {
    SetX(v.Flt());
  } else if (k == "Position.Y" || k == "Y") {
    SetY(v.Flt());
  } else if (k == "Width") {
    SetWidth(v.Flt());
  } else if (k == "Height") {
    SetHeight(v.Flt());
  } else if (k == "Size") {
    SetSize(v.Flt(0), v.Flt(1));
  } else if (k == "Bounds") {
    SetBounds(v.Flt(0), v.Flt(1), v.Flt(2), v.Flt(3));
  } else if (k == "Visible") {
    SetVisible(v.Bool());
  } else if (k == "Enabled") {
    SetEnabled(v.Bool());
  } else if (k == "Opacity") {
    SetOpacity(v.Flt());
  } else if (k == "Align") {
    SetAlign(v.Enum(kAligns));
  } else if (k.rfind("Margins", 0) == 0) {
    // rfind at 0 is a prefix test. "Margins.Top" passes ".Top" to ApplyBounds, and plain "Margins"
    // passes an empty key.
    return ApplyBounds(margins_, v, k.substr(7));
  } else if (k.rfind("Padding", 0) == 0) {
    return ApplyBounds(padding_, v, k.substr(7));
  } else if (k == "HitTest") {
    SetHitTest(v.Bool());
  } else if (k == "RotationAngle") {
    SetRotationAngle(v.Flt());
  } else if (k == "ClipChildren") {
    SetClipChildren(v.Bool());
  } else if (k == "StyleLookup") {
    SetStyleLookup(v.Str());
  } else if (k == "CanFocus") {
    SetCanFocus(v.Bool());
  } else if (k == "OnClick") {
    // An event's value is a handler name. Handler looks it up in the form's table for this
    // signature, so the signature written here must match the one the handler was added with.
    OnClick = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnDblClick") {
    OnDblClick = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnMouseDown") {
    OnMouseDown = v.Handler<void(TComponent*, TMouseButton, TShiftState, float, float)>(k);
  } else if (k == "OnMouseUp") {
    OnMouseUp = v.Handler<void(TComponent*, TMouseButton, TShiftState, float, float)>(k);
  } else if (k == "OnMouseMove") {
    OnMouseMove = v.Handler<void(TComponent*, TShiftState, float, float)>(k);
  } else if (k == "OnGesture") {
    OnGesture = v.Handler<void(TComponent*, const TGestureEventInfo&, bool&)>(k);
  } else if (k == "OnResize") {
    OnResize = v.Handler<void(TComponent*)>(k);
  } else {
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

// ---- containers ---------------------------------------------------------------------------------

bool TGridLayout::ApplyProperty(const TPropValue& v) {
  // Grid-specific sizes and orientation; other keys go to TControl.
  if (v.Key() == "ItemWidth")
    SetItemWidth(v.Flt());
  else if (v.Key() == "ItemHeight")
    SetItemHeight(v.Flt());
  else if (v.Key() == "Orientation")
    SetOrientation(v.Enum(kOrientations));
  else
    return TControl::ApplyProperty(v);
  return true;
}

bool TPopup::ApplyProperty(const TPropValue& v) {
  // IsOpen is applied during load like any other property; all other keys go to TControl.
  if (v.Key() == "IsOpen") {
    SetIsOpen(v.Bool());
    return true;
  }
  return TControl::ApplyProperty(v);
}

// ---- shapes and pictures ------------------------------------------------------------------------

bool TShape::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Fill.Color") {
    fill_.SetColor(v.Colour());
  } else if (k == "Fill.Kind") {
    fill_.SetKind(v.Enum(kBrushKinds));
  } else if (k == "Fill.Gradient") {  // linear|radial colour colour [colour]
    // The first value picks the kind. Radial reads two colours; linear reads three when a fourth
    // value is present and two otherwise. Fill.Gradient: Linear #FF000000 #FFFFFFFF gives a
    // two-colour linear gradient.
    const bool radial = v.Enum<bool>({{"Linear", false}, {"Radial", true}}, 0);
    TGradient g = radial          ? TGradient::Radial(v.Colour(1), v.Colour(2))
                  : v.Count() > 3 ? TGradient::Linear3(v.Colour(1), v.Colour(2), v.Colour(3))
                                  : TGradient::Linear(v.Colour(1), v.Colour(2));
    fill_.SetGradient(g);
  } else if (k == "Fill.Bitmap") {
    // The image name, then an optional wrap mode that defaults to Stretch.
    fill_.SetBitmap(v.Str(0), v.Count() > 1 ? v.Enum(kWraps, 1) : TWrapMode::Stretch);
  } else if (k == "Stroke.Color") {
    stroke_.SetColor(v.Colour());
  } else if (k == "Stroke.Kind") {
    stroke_.SetKind(v.Enum(kBrushKinds));
  } else if (k == "Stroke.Thickness") {
    stroke_.SetThickness(v.Flt());
  } else if (k == "Stroke.Dash") {
    stroke_.SetDash(v.Enum<TStrokeDash>({{"Solid", TStrokeDash::Solid},
                                         {"Dash", TStrokeDash::Dash},
                                         {"Dot", TStrokeDash::Dot},
                                         {"DashDot", TStrokeDash::DashDot}}));
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
}

bool TRectangle::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "XRadius") {
    SetXRadius(v.Flt());
  } else if (k == "YRadius") {
    SetYRadius(v.Flt());
  } else if (k == "Radius") {
    // Radius reads one number and sets both radii to it.
    SetXRadius(v.Flt());
    SetYRadius(v.Flt());
  } else if (k == "Corners") {
    SetCorners(CornerSet(v));
  } else if (k == "Sides") {
    // ORs the sides named, as CornerSet does for corners.
    unsigned s = 0;
    for (std::size_t i = 0; i < v.Count(); ++i)
      s |= v.Enum<unsigned>({{"Top", sdTop},
                             {"Left", sdLeft},
                             {"Bottom", sdBottom},
                             {"Right", sdRight},
                             {"All", sdAll},
                             {"None", 0u}},
                            i);
    SetSides(s);
  } else {
    return TShape::ApplyProperty(v);
  }
  return true;
}

bool TRoundRect::ApplyProperty(const TPropValue& v) {
  // Only Corners is added here; the radius keys belong to TRectangle alone.
  if (v.Key() == "Corners") {
    SetCorners(CornerSet(v));
    return true;
  }
  return TShape::ApplyProperty(v);
}

bool TImage::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Bitmap")
    SetBitmap(v.Str());
  else if (v.Key() == "WrapMode")
    SetWrapMode(v.Enum(kWraps));
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- text ---------------------------------------------------------------------------------------

bool TTextControl::ApplyProperty(const TPropValue& v) {
  // Text is tried first, then any text-setting key, then the control keys.
  if (v.Key() == "Text") {
    SetText(v.Str());
    return true;
  }
  if (ApplyTextSettings(ts_, v)) return true;
  return TControl::ApplyProperty(v);
}

bool TText::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "AutoSize") {
    SetAutoSize(v.Bool());
    return true;
  }
  return TTextControl::ApplyProperty(v);
}

// ---- buttons ------------------------------------------------------------------------------------

bool TCustomButton::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Picture and Bitmap are two spellings of the same setter.
  if (k == "StaysPressed")
    SetStaysPressed(v.Bool());
  else if (k == "IsPressed")
    SetIsPressed(v.Bool());
  else if (k == "GroupName")
    SetGroupName(v.Str());
  else if (k == "Picture" || k == "Bitmap")
    SetPicture(v.Str());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

// ---- check controls -----------------------------------------------------------------------------

bool TCheckBox::ApplyProperty(const TPropValue& v) {
  // IsChecked and OnChange are handled here; text and text settings come from TTextControl.
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(v.Key());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

bool TRadioButton::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "GroupName")
    SetGroupName(v.Str());
  else if (v.Key() == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(v.Key());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

// Falls back to TControl, not TTextControl, so Text and text-setting keys are unknown for a
// Switch.
bool TSwitch::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "OnSwitch")
    OnSwitch = v.Handler<void(TComponent*)>(v.Key());
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- value controls -----------------------------------------------------------------------------

bool TCustomNumberBox::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Tried in this order: its own keys, then Value/Min/Max, then ReadOnly/OnChange/text settings,
  // then the control keys. Each helper returns false to let the next one try.
  if (k == "ValueType")
    SetValueType(v.Enum<TNumValueType>(
        {{"Integer", TNumValueType::Integer}, {"Float", TNumValueType::Float}}));
  else if (k == "DecimalDigits")
    SetDecimalDigits(v.Int());
  else if (!ApplyRange(*this, v) && !ApplyEditing(*this, ts_, v))
    return TControl::ApplyProperty(v);
  return true;
}

bool TSpinBox::ApplyProperty(const TPropValue& v) {
  // Increment is a plain number; everything else is handled by the number box.
  if (v.Key() == "Increment") {
    SetIncrement(v.Num());
    return true;
  }
  return TCustomNumberBox::ApplyProperty(v);
}

bool TTrackBar::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Uses ApplyRange but no text settings, so text keys fall to TControl and are unknown.
  if (k == "Frequency")
    SetFrequency(v.Num());
  else if (k == "Orientation")
    SetOrientation(v.Enum(kOrientations));
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else if (!ApplyRange(*this, v))
    return TControl::ApplyProperty(v);
  return true;
}

bool TArcDial::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Value is the only range key read here. Min and Max reach TControl, which does not know them.
  if (k == "Value")
    SetValue(v.Num());
  else if (k == "Frequency")
    SetFrequency(v.Num());
  else if (k == "ShowValue")
    SetShowValue(v.Bool());
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- lists --------------------------------------------------------------------------------------

bool TListBoxItem::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Each setting accepts a bare key and an ItemData.-prefixed spelling.
  if (k == "ItemBitmap" || k == "ItemData.Bitmap")
    SetItemBitmap(v.Str());
  else if (k == "Accessory" || k == "ItemData.Accessory")
    SetAccessory(v.Enum<TListBoxItemAccessory>({{"None", TListBoxItemAccessory::None},
                                                {"More", TListBoxItemAccessory::More},
                                                {"Detail", TListBoxItemAccessory::Detail},
                                                {"Checkmark", TListBoxItemAccessory::Checkmark}}));
  else if (k == "Selectable")
    SetSelectable(v.Bool());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

bool TCustomListBox::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Items") {
    // Each value becomes one item, appended, so a second Items line adds to the first. Because
    // properties apply in file order, items written before ItemIndex already exist when the index
    // is set.
    for (const std::string& s : v.Strings()) AddItem(s);
  } else if (k == "ItemIndex") {
    SetItemIndex(v.Int());
  } else if (k == "OnChange") {
    OnChange = v.Handler<void(TComponent*)>(k);
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
}

bool TListBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "ItemHeight") {
    SetItemHeight(v.Flt());
    return true;
  }
  return TCustomListBox::ApplyProperty(v);
}

bool TComboBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "DropDownCount") {
    SetDropDownCount(v.Int());
    return true;
  }
  return TCustomListBox::ApplyProperty(v);
}

// ---- tabs ---------------------------------------------------------------------------------------

bool TTabControl::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // The node's children are created before any of its properties, so TabIndex is set with those
  // children already present.
  if (k == "TabIndex")
    SetTabIndex(v.Int());
  else if (k == "TabPosition")
    SetTabPosition(v.Enum<TTabPosition>({{"Top", TTabPosition::Top},
                                         {"Bottom", TTabPosition::Bottom},
                                         {"None", TTabPosition::None},
                                         {"Dots", TTabPosition::Dots}}));
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- text editing -------------------------------------------------------------------------------

bool TMemo::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // Lines takes every value as one line, quoted or bare; Text takes one string.
  if (k == "Text")
    SetText(v.Str());
  else if (k == "Lines")
    SetLines(v.Strings());
  else if (!ApplyEditing(*this, ts_, v))
    return TControl::ApplyProperty(v);
  return true;
}

bool TEdit::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  // MaxLength must be a whole number; ReadOnly, OnChange and text settings come from ApplyEditing.
  if (k == "Text")
    SetText(v.Str());
  else if (k == "MaxLength")
    SetMaxLength(v.Int());
  else if (!ApplyEditing(*this, ts_, v))
    return TControl::ApplyProperty(v);
  return true;
}

// ---- string grid --------------------------------------------------------------------------------

bool TStringColumn::ApplyProperty(const TPropValue& v) {
  // Falls back to TFmxObject, not TControl, so Width is handled here and the placement keys are
  // unknown.
  if (v.Key() == "Header")
    SetHeader(v.Str());
  else if (v.Key() == "Width")
    SetWidth(v.Flt());
  else
    return TFmxObject::ApplyProperty(v);
  return true;
}

bool TStringGrid::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "ColumnCount") {
    SetColumnCount(v.Int());
  } else if (k == "ColumnWidth") {
    // Sets the width of each of the ColumnCount() columns present when this line is applied. Since
    // properties apply in file order, columns added by a later ColumnCount line are not covered.
    for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetWidth(v.Flt());
  } else if (k == "RowCount") {
    SetRowCount(v.Int());
  } else if (k == "RowHeight") {
    SetRowHeight(v.Flt());
  } else if (k == "ReadOnly") {
    SetReadOnly(v.Bool());
  } else if (k == "Editing") {
    SetEditing(v.Bool());
  } else if (k == "ShowHeader") {
    SetShowHeader(v.Bool());
  } else if (k == "DefaultDrawing") {
    SetDefaultDrawing(v.Bool());
  } else if (k == "OnDrawColumnCell") {
    OnDrawColumnCell = v.Handler<void(TComponent*, TCanvas&, TStringColumn*, const TRectF&, int,
                                      const std::string&, unsigned)>(k);
  } else if (k == "OnEditingDone") {
    OnEditingDone = v.Handler<void(TComponent*, int, int)>(k);
  } else if (k == "OnSelectCell") {
    OnSelectCell = v.Handler<void(TComponent*, int, int)>(k);
  } else if (ApplyTextSettings(ts_, v)) {
    return true;
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
}

// ---- style book ---------------------------------------------------------------------------------

bool TStyleBook::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Styles") {
    // A second Styles line replaces the list rather than adding to it.
    styles_ = v.Strings();
    return true;
  }
  return TFmxObject::ApplyProperty(v);
}

// ---- form ---------------------------------------------------------------------------------------

bool TForm::ApplyProperty(const TPropValue& v) {
  // The form's chain skips TControl and goes straight to the object base, so Position here is a
  // placement word, not two coordinates.
  const std::string& k = v.Key();
  if (k == "Caption") {
    SetCaption(v.Str());
  } else if (k == "ClientSize") {
    SetClientSize(v.Flt(0), v.Flt(1));
  } else if (k == "ClientWidth") {
    // ClientWidth keeps the current client height and ClientHeight keeps the width, so either can
    // follow ClientSize.
    SetClientSize(v.Flt(), clientH_);
  } else if (k == "ClientHeight") {
    SetClientSize(clientW_, v.Flt());
  } else if (k == "BorderStyle") {
    SetBorderStyle(
        v.Enum<TFmxFormBorderStyle>({{"None", TFmxFormBorderStyle::None},
                                     {"Single", TFmxFormBorderStyle::Single},
                                     {"Sizeable", TFmxFormBorderStyle::Sizeable},
                                     {"ToolWindow", TFmxFormBorderStyle::ToolWindow},
                                     {"SizeToolWin", TFmxFormBorderStyle::SizeToolWin}}));
  } else if (k == "Position") {
    SetFormPosition(v.Enum<TFormPosition>({{"Designed", TFormPosition::Designed},
                                           {"ScreenCenter", TFormPosition::ScreenCenter},
                                           {"MainFormCenter", TFormPosition::MainFormCenter},
                                           {"OwnerFormCenter", TFormPosition::OwnerFormCenter}}));
  } else if (k == "FormStyle") {
    SetFormStyle(v.Enum<TFormStyle>({{"Normal", TFormStyle::Normal},
                                     {"Popup", TFormStyle::Popup},
                                     {"StayOnTop", TFormStyle::StayOnTop}}));
  } else if (k == "Fill" || k == "Fill.Color") {
    // Fill and Fill.Color both take a single colour for the form.
    SetFill(v.Colour());
  } else if (k == "StyleBook") {
    // Only the style book's name is stored; it is not looked up here.
    styleBook_ = v.Str();
  } else if (k == "OnCreate") {
    OnCreate = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnShow") {
    OnShow = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnClose") {
    OnClose = v.Handler<void(TComponent*, TCloseAction&)>(k);
  } else if (k == "OnKeyDown") {
    OnKeyDown = v.Handler<void(TComponent*, std::uint16_t&, char32_t&, TShiftState)>(k);
  } else if (k == "OnKeyUp") {
    OnKeyUp = v.Handler<void(TComponent*, std::uint16_t&, char32_t&, TShiftState)>(k);
  } else {
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

}  // namespace plat
