#pragma once
// The contact listing: code and name of every contact of a dataset, in its current order
// and filter, laid out in pages and shown in the modal print preview.

namespace velmor {

class TDataSet;

// Builds and runs the listing over oDT (its first field is the code, its second the name)
// and returns when the preview window has been closed. oDT is back on the record it was on,
// with its linked controls told about moves again. Nothing happens for a null dataset.
void ListContacts(TDataSet* oDT);

}  // namespace velmor
