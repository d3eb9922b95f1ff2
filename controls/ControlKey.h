#pragma once

namespace tolvar {

// The key of the record at a table position ("" for a group end); null outside the table.
const char* controlKeyAt(int position);

}  // namespace tolvar
