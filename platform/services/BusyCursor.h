// The busy cursor over the whole program while a TBusyCursor lives. Put it around work that
// takes a while and must stay on the GUI thread (writing a file) and never around a question
// or a dialog, which must show the ordinary cursor. Work that can leave the GUI thread runs
// through RunBusy (BusyJob.h), which shows this cursor itself.
#pragma once

class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
