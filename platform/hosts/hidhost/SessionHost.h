// hidhost's session-filter mode: hosts one session filter plug-in on an
// event session and replays session traces through it.
#pragma once

int runSessionHost(int argc, char** argv);
const char* sessionHostUsage();
