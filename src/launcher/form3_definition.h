// The definition of the launcher window Form3 and its seven controls: the
// values they carry when created, before Load runs. Every platform builds its
// window from this data.
#pragma once

#include "platform/window_definition.h"

namespace spc {

inline constexpr Form3Definition kForm3Definition{
    .window =
        {
            .caption = u"plenavo",
            .backColor = Color::Rgb(0xFFFFFF),
            .borderStyle = 0,
            .icon = Image::kLauncherIcon,
            .maxButton = false,
            .minButton = false,
            .clientLeft = 0,
            .clientTop = -105,
            .clientWidth = 10755,
            .clientHeight = 8190,
            .showInTaskbar = false,
            .startUpPosition = 3,
        },
    .pictures = {{
        {ControlId::kPicture5, Color::Rgb(0xFFFFFF), Image::kCentre, 1080, 4080, 1575, 1575, 5, 0},
        {ControlId::kPicture4, Color::Rgb(0xFFFFFF), Image::kCorner, 5760, 2640, 1575, 1575, 4, 0},
        {ControlId::kPicture3, Color::Rgb(0xFFFFFF), Image::kCorner, 840, 120, 1575, 1575, 3, 0},
        {ControlId::kPicture2, Color::System(kSystemWindowBackground), Image::kCorner, 2760, 3240, 1575, 1575, 2, 0},
        {ControlId::kPicture1, Color::System(kSystemWindowBackground), Image::kCorner, 5880, 360, 1575, 1575, 1, 0},
    }},
    .commonDialog1 = {"MSComDlg.CommonDialog", "{F9043C85-F6F2-101A-A3C9-08002B2F49FB}", 847, 847},
    .label1 =
        {
            .id = ControlId::kLabel1,
            .backColor = Color::Rgb(0xC0FFFF),
            .foreColor = Color::Rgb(0xFF0000),
            .left = 360,
            .top = 3240,
            .width = 135,
            .height = 360,
            .tabIndex = 0,
            .autoSize = true,
            .wordWrap = true,
            .font = {u"MS Sans Serif", 13.5, 700, 0, false, false, false},
        },
    .definitionOrder = {ControlKind::kPictureBox, ControlKind::kPictureBox, ControlKind::kPictureBox,
                        ControlKind::kPictureBox, ControlKind::kPictureBox, ControlKind::kCommonDialog,
                        ControlKind::kLabel},
};

}  // namespace spc
