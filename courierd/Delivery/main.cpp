// courierq: sends the queued outgoing mail of a user who is being switched out.
#include "CourierqTool.h"

int main(int argc, char** argv) { return CourierqTool().main(argc, argv); }
