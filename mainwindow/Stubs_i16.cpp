// Temporary empty handlers of the correction screens and the table tab that the hot keys run.
#include "mainwindow/TabbedTemplate.h"

void TTabbedForm::DashAutoRectClick(plat::TComponent* /*sender*/) {}
void TTabbedForm::ClearTrainedInWindow_sbtnClick(plat::TComponent* /*sender*/) {}
void TTabbedForm::ClearTrainedAll_sbtnClick(plat::TComponent* /*sender*/) {}
void TTabbedForm::TabReset_aniFinish(plat::TComponent* /*sender*/) {}
