// Temporary empty handlers of the correction screens and the table tab that the hot keys run.
#include "mainwindow/TabbedTemplate.h"

void TTabbedForm::TabReset_aniFinish(plat::TComponent* /*sender*/) {}
