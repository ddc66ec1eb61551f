#pragma once
// Form resources: the look of a form (its control tree, geometry, colours, fonts, texts) and the
// names of the handlers bound to its events, in a readable text file. Behaviour stays in C++.
//
// Format (docs/form-resource.md has the full list of properties; FormResourceProperties.cpp reads
// them into the controls):
//
//   # a comment (also //), to the end of the line
//   Form TabbedForm {                     the root: kind Form, then the form's name
//     Caption: "Orlek Contactless TPS"    property: Key, colon, values up to the end of the line
//     ClientSize: 394 689                 (or up to ';' or '}')
//     OnShow: FormShow                    event: the handler's name in the form's THandlers
//     Rectangle Rectangle18 {             child: Kind, optional Name, braces; the parent is the
//       Align: Bottom; Height: 49         enclosing node, the owner the form
//       Fill.Color: #FF041C51
//       RoundRect BTTabSel_rect { Tag: 0; OnClick: BTTabSel_rectClick
//         BitmapAnimation BTTabSel_ani { Duration: 0.3; OnFinish: BTTabSel_aniFinish }
//       }
//     }
//   }
//
// Values: words (Client, true, FormShow), numbers (-12.5), strings in double quotes (escapes
// \n \t \" \\ and \uXXXX), colours #AARRGGBB, #RRGGBB (opaque) or a colour name (Black, White,
// Red...); commas between values are optional. Names are unique within a form. Kinds are the
// class names without the T (Rectangle, RoundRect, Layout, Image, Text, Label, Button,
// SpeedButton, ImageButton, NumberBox, SpinBox, Switch, CheckBox, RadioButton, ComboBox,
// ListBox, ListBoxItem, TrackBar, ArcDial, TabControl, TabItem, Memo, Edit, StringGrid,
// StringColumn, ScrollBox, VertScrollBox, GridLayout, Popup, AniIndicator, StyleBook, Chart,
// Timer, MediaPlayer, FloatAnimation, ColorAnimation, BitmapAnimation).
//
// Loading: children are created first, then the node's properties are applied in file order;
// no event fires while loading; aligned controls are laid out at the end; animations marked
// Enabled start once the whole form has loaded. Any error (syntax, unknown kind, property or
// handler, a handler of the wrong signature, a bad value, a duplicate name) raises EFormResource
// with "source:line:" and the control's name.
//
// Use, in the form's constructor:
//   ADD_HANDLER(Handlers(), TMyForm, FormShow);   // every handler the resource names
//   LoadResource("mainwindow/resources/TabbedForm.form");
//   BIND_CONTROL(BTTabSel_rect);                   // typed members, checked by kind
// (BIND_CONTROL and ADD_HANDLER, in Form.h, write the name once; Bind and Handlers().Add take a
// name that differs from the member's.)

#include <string>

#include "platform/Controls.h"

namespace plat {

// A new object of a resource kind (owned by owner), or nullptr for an unknown kind.
TFmxObject* CreateByKind(const std::string& kind, TComponent* owner);

void LoadFormResourceText(TForm& form, const std::string& text, const std::string& sourceName);
// Throws EFormResource when the file cannot be read.
void LoadFormResourceFile(TForm& form, const std::string& path);

}  // namespace plat
