#include "app/home/connect_field.h"

#include <utility>

namespace home {

void ConnectField::setValue(layout::FieldValue value) {
  if (value == value_) return;
  value_ = std::move(value);
  emit changed();
}

}  // namespace home
