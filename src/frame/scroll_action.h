#pragma once

namespace kovra {

// What a scroll bar was asked to do.
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

}  // namespace kovra
