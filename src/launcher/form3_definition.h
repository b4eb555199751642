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
            .icon = Image::kLauncherIcon,
            .clientLeft = 0,
            .clientTop = -105,
            .clientWidth = 10755,
            .clientHeight = 8190,
        },
    .pictures = {{
        {ControlId::kPicture5, Color::Rgb(0xFFFFFF), Image::kCentre, 1080, 4080, 1575, 1575, 5},
        {ControlId::kPicture4, Color::Rgb(0xFFFFFF), Image::kCorner, 5760, 2640, 1575, 1575, 4},
        {ControlId::kPicture3, Color::Rgb(0xFFFFFF), Image::kCorner, 840, 120, 1575, 1575, 3},
        {ControlId::kPicture2, Color::System(kSystemWindowBackground), Image::kCorner, 2760, 3240, 1575, 1575, 2},
        {ControlId::kPicture1, Color::System(kSystemWindowBackground), Image::kCorner, 5880, 360, 1575, 1575, 1},
    }},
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
};

}  // namespace spc
