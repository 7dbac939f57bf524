#include "data/dataset/FieldDescription.h"

namespace velmor {

Value FieldDescription::Item(int nItem) const {
  switch (nItem) {
    case 1:
      return Value(cName);
    case 2:
      return nSQLType;
    case 3:
      return Value(cType);
    case 4:
      return Value(nSQLLen);
    case 5:
      return Value(nLen);
    case 6:
      return Value(nSQLDec);
    case 7:
      return Value(nDec);
    case 8:
      return Value(lAllowsNull);
    case 9:
      return Value(lEditable);
    case 10:
      return DefValue;
    case 11:
      return Value(lAutoInc);
    case 12:
      return Value(lPrimaryKey);
    default:
      return Value();
  }
}

Value FieldDescription::ToArray() const {
  Value items = Value::NewArray();
  for (int i = 1; i <= kItems; ++i)
    items.Append(Item(i));
  return items;
}

}  // namespace velmor
