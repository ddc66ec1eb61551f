#include "converter/Table_IAT_ECT_CORR.h"

Table::Table(plat::TComponent* owner) : plat::TComponent(owner) {}

// A settings writer still running uses this object and the byte channel: let it end first.
Table::~Table() {
  WaitForWriter();
}
