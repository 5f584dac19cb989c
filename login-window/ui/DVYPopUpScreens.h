// Gives the pop-up controller its screens of kinds 1 (the managed-devices
// explanation, naming the device's organization) and 2 (a user's information).
#pragma once

void DVYInstallPopUpScreens();
