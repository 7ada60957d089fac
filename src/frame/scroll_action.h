#pragma once
// What a scroll bar was asked to do. Plain, so that the rules of where a
// page's grid scrolls can be decided without widgets.
namespace kovra {

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

}  // namespace kovra
