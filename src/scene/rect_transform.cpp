#include "scene/rect_transform.h"

#include "scene/component_registry.h"

namespace muatan {

void RectTransform::Register(ComponentBuilder<RectTransform>& c) {
  c.Property("anchorMin", &RectTransform::anchorMin)
      .Property("anchorMax", &RectTransform::anchorMax)
      .Property("pivot", &RectTransform::pivot)
      .Property("anchoredPosition", &RectTransform::anchoredPosition)
      .Property("sizeDelta", &RectTransform::sizeDelta);
}

float CanvasScale(int windowW, int windowH) {
  if (windowW <= 0 || windowH <= 0) return 0;
  return static_cast<float>(windowH) / kReferenceCanvasHeight;
}

Rect ComputeRect(const RectTransform& t, Rect parent, float scale) {
  // Worked in y-up coordinates from the parent's bottom-left corner, then turned into window pixels.
  const float minX = t.anchorMin.x * parent.width, minY = t.anchorMin.y * parent.height;
  const float maxX = t.anchorMax.x * parent.width, maxY = t.anchorMax.y * parent.height;
  const float width = (maxX - minX) + t.sizeDelta.x * scale;
  const float height = (maxY - minY) + t.sizeDelta.y * scale;
  const float pivotX = minX + (maxX - minX) * t.pivot.x + t.anchoredPosition.x * scale;
  const float pivotY = minY + (maxY - minY) * t.pivot.y + t.anchoredPosition.y * scale;
  const float left = pivotX - width * t.pivot.x;
  const float bottom = pivotY - height * t.pivot.y;
  return {parent.x + left, parent.y + parent.height - (bottom + height), width, height};
}

}  // namespace muatan
