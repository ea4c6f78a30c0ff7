#pragma once
// The control IDs of the uninstaller's form, for the form and for a driver
// program that finds its windows (as WizardIds.h does for the wizard).

enum TUninstallControl {
  ucPicturePanel = 2001,
  ucPictureImage,
  ucButtonPanel,
  ucFinishButton,
  ucProgressPanel,
  ucProgressLabel1,
  ucProgressLabel2,
  ucProgressLabel3,
  ucRemovingLabel,
  ucProgressBar,
  ucMessagePanel,
  ucMessageMemo,
  ucStayedMemo,
};
