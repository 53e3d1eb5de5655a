/*
 * Holds the program's built-in skins as INI texts compiled into the binary and hands them out as
 * one read-only list. Each text opens with a ';' line and gives Format=1 and a Title under [Skin].
 * It then sets palette roles, the disabled colours of WindowText, Text and ButtonText, a font,
 * metrics, the colours of OK and Cancel buttons, and a style sheet whose lines each begin with
 * '|'. Every style sheet takes the padding off tool buttons and gives the arrows of ie::TUpDown a
 * 1px border and a 2px radius; Qt style sheets write a class name's namespace separator as '--'.
 */
#include "app/skin_builtin.h"

namespace ie {
namespace {

// Sticky notes on a glossy plastic desk: butter yellow, rounded gel buttons.
const char kNotesPlastic[] = R"(; Notes Plastic
[Skin]
Format=1
Title=Notes Plastic
[Palette]
Window=#fbf3c4
WindowText=#3b3320
Base=#fffbe3
AlternateBase=#f6ecb4
Text=#2f2918
Button=#f2e08a
ButtonText=#3b3320
Light=#fffdf0
Midlight=#f8ecb0
Mid=#c9b660
Dark=#9c8a3c
Shadow=#5e5226
Highlight=#e9a23b
HighlightedText=#2f2918
ToolTipBase=#fff6a8
ToolTipText=#3b3320
Link=#b0651a
[Disabled]
WindowText=#a89f7c
Text=#a89f7c
ButtonText=#a89f7c
[Font]
Family=DejaVu Sans
Size=8
[Metrics]
ScrollBarExtent=14
FrameWidth=2
ButtonMargin=8
[Buttons]
Ok=#7cbf4a
OkText=#ffffff
Cancel=#d9604c
CancelText=#ffffff
[StyleSheet]
|QPushButton, QToolButton {
|  border: 1px solid #b39b3c; border-radius: 9px; padding: 2px 10px;
|  background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
|    stop:0 #fffbe0, stop:0.48 #f6e58f, stop:0.52 #eed66a, stop:1 #f7e9a0);
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { border-color: #e9a23b; }
|QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
|  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e2c85a, stop:1 #f6e58f);
|}
|QPushButton:disabled, QToolButton:disabled { color: #a89f7c; border-color: #d8cc98; }
|QComboBox, QLineEdit, QSpinBox {
|  border: 1px solid #c9b660; border-radius: 6px; padding: 1px 6px; background: #fffbe3;
|}
|QListView, QTreeView, QListWidget {
|  border: 1px solid #c9b660; border-radius: 6px; background: #fffbe3;
|}
|QGroupBox { border: 1px solid #c9b660; border-radius: 8px; margin-top: 8px; }
|QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #7a6420; }
)";

// Denim: indigo twill with orange stitching around every control.
const char kJeans[] = R"(; Jeans
[Skin]
Format=1
Title=Jeans
[Palette]
Window=#34506f
WindowText=#f1ead8
Base=#e9edf2
AlternateBase=#d6dee8
Text=#1c2a3a
Button=#4a6a8e
ButtonText=#fbf6e8
BrightText=#ffd08a
Light=#6f8db0
Midlight=#5b7aa0
Mid=#2c4460
Dark=#1f334a
Shadow=#101c2a
Highlight=#d9822b
HighlightedText=#1f1a10
ToolTipBase=#f3e2c0
ToolTipText=#1c2a3a
Link=#ffb35c
PlaceholderText=#8a9bb0
[Disabled]
WindowText=#8fa0b4
Text=#8a96a4
ButtonText=#9aabbf
[Font]
Family=Nimbus Sans
Size=8
[Metrics]
ScrollBarExtent=15
FrameWidth=2
ButtonMargin=6
[Buttons]
Ok=#d9822b
OkText=#ffffff
Cancel=#8c2f2f
CancelText=#fbe8d8
[StyleSheet]
|QPushButton, QToolButton {
|  color: #fbf6e8; border: 2px dashed #e59a45; border-radius: 3px; padding: 2px 8px;
|  background: qlineargradient(x1:0, y1:0, x2:1, y2:1,
|    stop:0 #56789e, stop:0.5 #4a6a8e, stop:1 #3e5c7e);
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { border-color: #ffc27a; }
|QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
|  background: #2c4460; border-style: solid;
|}
|QPushButton:disabled, QToolButton:disabled { color: #8fa0b4; border-color: #6f7f90; }
|QComboBox, QLineEdit, QSpinBox {
|  border: 1px dashed #e59a45; border-radius: 2px; padding: 1px 5px;
|  background: #e9edf2; color: #1c2a3a;
|}
|QListView, QTreeView, QListWidget {
|  border: 2px dashed #e59a45; background: #e9edf2; color: #1c2a3a;
|}
|QGroupBox { border: 2px dashed #e59a45; border-radius: 4px; margin-top: 9px; }
|QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #ffd08a; }
)";

// Deep night blue, controls lit from below with a soft blue glow.
const char kBlueShadows[] = R"(; Blue Shadows
[Skin]
Format=1
Title=Blue Shadows
[Palette]
Window=#10192e
WindowText=#c8d8f4
Base=#0a1122
AlternateBase=#131f38
Text=#d4e2fb
Button=#1b2a4a
ButtonText=#d4e2fb
BrightText=#ffffff
Light=#34508a
Midlight=#253b66
Mid=#14213d
Dark=#070d1a
Shadow=#000000
Highlight=#2f6fd6
HighlightedText=#ffffff
ToolTipBase=#1b2a4a
ToolTipText=#d4e2fb
Link=#6fa8ff
PlaceholderText=#5a6f94
[Disabled]
WindowText=#4c5d7c
Text=#4c5d7c
ButtonText=#4c5d7c
[Font]
Family=DejaVu Sans
Size=8
[Metrics]
ScrollBarExtent=12
FrameWidth=1
ButtonMargin=6
[Buttons]
Ok=#2f6fd6
OkText=#ffffff
Cancel=#3a2650
CancelText=#e4c8ff
[StyleSheet]
|QPushButton, QToolButton {
|  border: 1px solid #2f4f86; border-bottom: 2px solid #4f8cff; border-radius: 4px;
|  padding: 2px 8px;
|  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #16223d, stop:1 #24406e);
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { border-color: #6fa8ff; }
|QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
|  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #24406e, stop:1 #16223d);
|  border-bottom: 1px solid #2f4f86;
|}
|QPushButton:disabled, QToolButton:disabled { color: #4c5d7c; border-color: #1f2c48; }
|QComboBox, QLineEdit, QSpinBox {
|  border: 1px solid #2f4f86; border-radius: 3px; padding: 1px 5px; background: #0a1122;
|}
|QListView, QTreeView, QListWidget { border: 1px solid #2f4f86; background: #0a1122; }
|QGroupBox { border: 1px solid #2f4f86; border-radius: 5px; margin-top: 8px; }
|QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #6fa8ff; }
)";

// White paper sheets on a light grey desk, flat controls, a teal ink.
const char kMaterialPaper[] = R"(; Material Paper
[Skin]
Format=1
Title=Material Paper
[Palette]
Window=#eceff1
WindowText=#263238
Base=#ffffff
AlternateBase=#f5f7f8
Text=#212121
Button=#ffffff
ButtonText=#00796b
Light=#ffffff
Midlight=#f5f5f5
Mid=#cfd8dc
Dark=#90a4ae
Shadow=#607d8b
Highlight=#00796b
HighlightedText=#ffffff
ToolTipBase=#616161
ToolTipText=#ffffff
Link=#00897b
PlaceholderText=#9e9e9e
[Disabled]
WindowText=#b0bec5
Text=#b0bec5
ButtonText=#b0bec5
[Font]
Family=Nimbus Sans
Size=8
[Metrics]
ScrollBarExtent=10
FrameWidth=0
ButtonMargin=10
[Buttons]
Ok=#009688
OkText=#ffffff
Cancel=#eceff1
CancelText=#c62828
[StyleSheet]
|QPushButton, QToolButton {
|  border: none; border-bottom: 2px solid #cfd8dc; border-radius: 2px; padding: 3px 10px;
|  background: #ffffff; color: #00796b; font-weight: bold;
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { background: #e0f2f1; }
|QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
|  background: #b2dfdb; border-bottom-color: #009688;
|}
|QPushButton:disabled, QToolButton:disabled { color: #b0bec5; }
|QComboBox, QLineEdit, QSpinBox {
|  border: none; border-bottom: 2px solid #009688; padding: 1px 4px; background: #ffffff;
|}
|QListView, QTreeView, QListWidget {
|  border: none; border-bottom: 2px solid #cfd8dc; background: #ffffff;
|}
|QGroupBox {
|  background: #ffffff; border: none; border-bottom: 2px solid #cfd8dc; border-radius: 2px;
|  margin-top: 14px; padding-top: 4px;
|}
|QGroupBox::title { subcontrol-origin: margin; left: 4px; color: #00796b; }
)";

// A dark desk at night: charcoal layers, rounded corners, an ice-blue accent.
const char kFluentNight[] = R"(; Fluent Night
[Skin]
Format=1
Title=Fluent Night
[Palette]
Window=#202020
WindowText=#f3f3f3
Base=#2b2b2b
AlternateBase=#262626
Text=#ffffff
Button=#2d2d2d
ButtonText=#f3f3f3
BrightText=#ffffff
Light=#3d3d3d
Midlight=#353535
Mid=#1c1c1c
Dark=#141414
Shadow=#000000
Highlight=#60cdff
HighlightedText=#000000
ToolTipBase=#2b2b2b
ToolTipText=#f3f3f3
Link=#60cdff
PlaceholderText=#8a8a8a
[Disabled]
WindowText=#6e6e6e
Text=#6e6e6e
ButtonText=#6e6e6e
[Font]
Family=DejaVu Sans
Size=8
[Metrics]
ScrollBarExtent=8
FrameWidth=1
ButtonMargin=8
[Buttons]
Ok=#60cdff
OkText=#000000
Cancel=#3a3a3a
CancelText=#ff99a4
[StyleSheet]
|QPushButton, QToolButton {
|  border: 1px solid #3a3a3a; border-top-color: #454545; border-radius: 5px;
|  padding: 2px 10px; background: #2d2d2d;
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { background: #323232; }
|QPushButton:pressed, QToolButton:pressed { background: #272727; color: #cfcfcf; }
|QToolButton:checked { background: #60cdff; color: #000000; border-color: #60cdff; }
|QPushButton:disabled, QToolButton:disabled { color: #6e6e6e; background: #262626; }
|QComboBox, QLineEdit, QSpinBox {
|  border: 1px solid #3a3a3a; border-bottom: 1px solid #9a9a9a; border-radius: 4px;
|  padding: 1px 6px; background: #2b2b2b;
|}
|QLineEdit:focus { border-bottom: 2px solid #60cdff; }
|QListView, QTreeView, QListWidget {
|  border: 1px solid #2f2f2f; border-radius: 6px; background: #272727;
|}
|QGroupBox { border: 1px solid #333333; border-radius: 7px; margin-top: 9px; background: #272727; }
|QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #60cdff; }
)";

// Pencil on a drawing pad: cream paper, graphite lines, dashed outlines.
const char kSketchPad[] = R"(; SketchPad
[Skin]
Format=1
Title=SketchPad
[Palette]
Window=#f7f3e8
WindowText=#3a3a3a
Base=#fffdf6
AlternateBase=#f1ecdc
Text=#2e2e2e
Button=#f7f3e8
ButtonText=#2e2e2e
Light=#ffffff
Midlight=#efe9d6
Mid=#b8b2a0
Dark=#6d6a60
Shadow=#3a3a3a
Highlight=#c9d9f2
HighlightedText=#1b2f57
ToolTipBase=#fffdf6
ToolTipText=#2e2e2e
Link=#2a4f9a
PlaceholderText=#a19b8a
[Disabled]
WindowText=#b5b0a2
Text=#b5b0a2
ButtonText=#b5b0a2
[Font]
Family=URW Gothic
Size=8
[Metrics]
ScrollBarExtent=13
FrameWidth=2
ButtonMargin=7
[Buttons]
Ok=#dff0d0
OkText=#2d5a1b
Cancel=#f6dada
CancelText=#8a1f1f
[StyleSheet]
|QPushButton, QToolButton {
|  border: 2px solid #4a4a4a; border-radius: 2px; border-bottom-right-radius: 7px;
|  padding: 2px 8px; background: #fffdf6;
|}
|QToolButton { padding: 0px; }
|ie--TUpDown QToolButton { border-width: 1px; border-radius: 2px; }
|QPushButton:hover, QToolButton:hover { border-style: dashed; }
|QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background: #e6e0cc; }
|QPushButton:disabled, QToolButton:disabled { color: #b5b0a2; border-color: #c9c3b0; }
|QComboBox, QLineEdit, QSpinBox {
|  border: none; border-bottom: 2px solid #4a4a4a; padding: 1px 4px; background: transparent;
|}
|QListView, QTreeView, QListWidget {
|  border: 2px dashed #6d6a60; background: #fffdf6;
|}
|QGroupBox { border: 2px dashed #6d6a60; border-radius: 6px; margin-top: 9px; }
|QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #2a4f9a; }
)";

// Each listed name adds " (internal)" to its text's Title, so "Jeans (internal)" goes with the
// text titled Jeans. The order here is the order BuiltInSkins gives.
constexpr TBuiltInSkin kSkins[] = {
    {"Notes Plastic (internal)", kNotesPlastic},   {"Jeans (internal)", kJeans},
    {"Blue Shadows (internal)", kBlueShadows},     {"Material Paper (internal)", kMaterialPaper},
    {"Fluent Night (internal)", kFluentNight},     {"SketchPad (internal)", kSketchPad},
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and always has six
// entries.
std::span<const TBuiltInSkin> BuiltInSkins() { return kSkins; }

}  // namespace ie
