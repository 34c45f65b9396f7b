// The busy cursor over the whole program while a TBusyCursor lives. Put it around work that
// takes a while on a large photo (reading, an operation, writing) and never around a question
// or a dialog, which must show the ordinary cursor.
#pragma once

class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
