/*
 * Switches the window's texts between English, for language 1, and Russian, for any other value.
 * Captions are found on TabbedForm by control name, combo boxes get their item lists rebuilt, and
 * the hot-key help, sound folder and DefaultsText follow the same choice. Every step that touches
 * the window returns early while TabbedForm is null. SetMessageTexts is the exception and still
 * sets the text. CaptionTexts, ItemTexts and HotKeyHelpLines expose the same tables read-only.
 */
#include "mainwindow/Language.h"

#include <algorithm>

#include "mainwindow/SoundFiles.h"
#include "mainwindow/TabbedTemplate.h"

// Empty until the first SetMessageTexts or SetLanguage call.
std::string DefaultsText;

namespace {

// Only 1 means English; 0 and any other value select the Russian texts.
bool English(std::uint8_t language) {
  return language == 1;
}

// Table of the nine main captions; the setup texts follow in their own table.
const std::vector<TLanguageText> kMainTexts = {
    {"Bt_txt", "Bluetooth devices", "Bluetooth устройства"},
    {"TabExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"LogExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"DashExtrap_btn", "Extrapolation", "Экстраполяция"},
    {"TabInterp_btn", "Interpolation", "Интерполяция"},
    {"LogInterp_btn", "Interpolation", "Интерполяция"},
    {"DashInterp_btn", "Interpolation", "Интерполяция"},
    {"Closed_rb", "Throttle fully closed", "Дроссель полностью закрыт"},
    {"Open_rb", "Throttle fully open", "Дроссель полностью открыт"},
};

// Setup captions up to the TPS units selector, then from the O2 view on.
const std::vector<TLanguageText> kSetupTexts1 = {
    {"LabelSmooth", "Smoothing", "Сглаживание"},
    {"LabelEnrichment", "Enrichment", "Обогащение УН"},
    {"LabelTpsThreshold", "Table 2 threshold", "Переход на таб.№2"},
    {"LabelTpsThrhdValue", "TPS>", "при значении TPS>"},
    {"LabelMafTime", "MAF sampling 1/100sec *", "Выборка MAF 1/100сек *"},
    {"LabelThreshold", "Threshold", "Порог срабатывания"},
    {"LabelEnrichmentFactor", "Enrichment +%", "Обогащение +%"},
    {"LabelEnleanmentFactor", "Enleanment -%", "Спад обогащения -%"},
    {"Sensor_lbl", "Sensor:", "Датчик:"},
    {"Out_lbl", "Out:", "Выход:"},
    {"TpsSetup_lbl", "TPS Setup", "Насйтроки ДПДЗ"},
    {"Calibrate_btn", "Calibrate", "Калибровать"},
    {"RadioButton1", "Out", "Выход"},
    {"RadioButton2", "Offset°", "Смещение°"},
    {"TpsUnits_lbl", "Units", "Выводить в"},
};
// Applied after the TPS units combo box and before the O2 output combo box.
const std::vector<TLanguageText> kSetupTexts2 = {
    {"OsSettings_lbl", "O2 Sensor Setup", "Настройки лямбда зонда"},
    {"OsType_lbl", "Type ", "Тип ЛЗ "},
    {"O2Units_lbl", "Units", "Выводить в"},
    {"O2Offset_lbl", "Offset", "Смещение"},
    {"OsRefValues_lbl", "Reference values of O2S for autocorrection",
     "Опорные значения ЛЗ для автокоррекции"},
    {"OsTest_btn", "Test", "Тест на исправность"},
    {"FillO2RefGrid_btn", "Fill in the table", "Заполнить таблицу"},
};
// The last captions SetSetupCaptions applies, after the O2 output combo box.
const std::vector<TLanguageText> kSetupTexts3 = {
    {"Corr_lbl", "Correction", "Коррекция"},
    {"Corr_btn", "Correction", "Коррекция"},
    {"AutocorrSetup_lbl", "Autocorrection setup", "Настройка автокоррекции"},
    {"VafMode1_lbl", "Factory airflow meter VAF characteristics ",
     "При увеличении расхода воздуха"},
    {"VafMode2_lbl", "when airflow rising -output voltage is", "напряжение штатного расходомера:"},
    {"VRise_rb", "Rising", "Увеличивается"},
    {"VFall_rb", "Falling(INVERT)", "Уменьшаяется"},
    {"MafPulsations_lbl", "Max. pulsations of MAF", "Мах. пульсации MAF"},
    {"AutocorrIntervals_lbl", "Autocorrection intervals(* 0.1 sec)",
     "Интервалы коррекции(* 0.1 сек)"},
    {"Fast_lbl", "Fast", "Быстрая"},
    {"Fine_lbl", "Fine", "Точная"},
    {"ForcedIdle_lbl", "Forced idle detector ", "Определение принудительного ХХ"},
    {"ButtonStorageManagement", "Storage Management", "Настройки доступа к хранилищу"},
};

// SetSetupCaptions picks these by index: entry 0 is the TPS units box and entry 1 the O2 output
// box. Each box has the same count of items in both languages, so a selection keeps its meaning.
const std::vector<TLanguageItems> kItems = {
    {"ComboBoxTpsSetup", {"Counts N", "Volts V"}, {"Отсчеты N", "Вольты V"}},
    {"ComboBoxO2Output", {"Counts N", "Volts V", "AFR"}, {"Отсчеты N", "Вольты V", "AFR"}},
};

// The empty strings are blank lines in the help text. The two lists match line for line, 18 lines
// each.
const std::vector<std::string> kHelpEnglish = {
    "Hot keys:",
    "",
    "'S'- Start and stop the dashboard",
    "'Space'- Log marker",
    "",
    "",
    "'Up/Down arrows'-Manual correction",
    "'Q'- Correction=0",
    "'Enter'- Apply correction to table",
    "'I'- Apply correction to IAT table",
    "'O'- Apply correction to ECT table",
    "",
    "'A'- Autocorrection on-off",
    "'Z'- MAF Smoothing autocorection",
    "'W'- Clear trained points in corr.window",
    "'E'- Clear all trained points",
    "",
    "'R'- Reset converter",
};
const std::vector<std::string> kHelpRussian = {
    "Горячие клавиши:",
    "",
    "'S'- Старт и стоп панели приборов",
    "'Пробел'- Маркер лога",
    "",
    "",
    "'Стрелки Верх/Вниз'-Ручная коррекция",
    "'Q'- Коррекция=0",
    "'Enter'-Внести  коррекцию в таблицу",
    "'I'-Внести коррекцию в таблицу IAT",
    "'O'-Внести коррекцию в таблицу ECT",
    "",
    "'A'- Автокоррекция вкл-выкл",
    "'Z'-Аавтокоррекция сглаживания маф",
    "'W'-Сброс обученных точек в окне коррекции",
    "'E'-Сброс всех обученных точек",
    "",
    "'R'- Сброс конвертера",
};

// A control the window lacks is skipped: the texts of the others still change.
void SetTexts(const std::vector<TLanguageText>& table, std::uint8_t language) {
  // A control that is found but is not a text control is skipped in the same way.
  for (const TLanguageText& t : table)
    if (auto* c = dynamic_cast<plat::TTextControl*>(TabbedForm->FindByName(t.Control)))
      c->SetText(English(language) ? t.English : t.Russian);
}

void SetItems(const TLanguageItems& items, std::uint8_t language) {
  auto* combo = dynamic_cast<plat::TComboBox*>(TabbedForm->FindByName(items.Control));
  if (!combo) return;
  // Clear loses the selection, so it is saved here and set again after the refill.
  const int selected = combo->ItemIndex();
  const auto& texts = English(language) ? items.English : items.Russian;
  combo->BeginUpdate();
  combo->Clear();
  for (const char* text : texts) combo->AddItem(text);
  combo->EndUpdate();
  // The old index is clamped to the last item. For example, a selection of 2 over a new list of
  // two items becomes 1. A box with nothing selected (-1) stays unselected.
  if (selected >= 0) combo->SetItemIndex(std::min(selected, combo->Count() - 1));
}

}  // namespace

void SetLanguage(std::uint8_t language) {
  // SetMainCaptions also applies the setup captions, so this one call switches every caption.
  SetMainCaptions(language);
  SetMessageTexts(language);
  SetSoundFolder(language);
  SetHotKeyHelp(language);
}

void SetMainCaptions(std::uint8_t language) {
  if (!TabbedForm) return;
  SetTexts(kMainTexts, language);
  SetSetupCaptions(language);
}

void SetSetupCaptions(std::uint8_t language) {
  if (!TabbedForm) return;
  SetTexts(kSetupTexts1, language);
  // The combo boxes are filled between the caption tables, in the order the setup views show them.
  SetItems(kItems[0], language);
  SetTexts(kSetupTexts2, language);
  SetItems(kItems[1], language);
  SetTexts(kSetupTexts3, language);
}

void SetMessageTexts(std::uint8_t language) {
  DefaultsText = English(language) ? "Defaults" : "Значения по умолчанию";
}

// The English prefix has no closing separator: the number follows "en" directly.
void SetSoundFolder(std::uint8_t language) {
  if (!TabbedForm) return;
  // Compares with 1 directly, which matches English.
  TabbedForm->SoundFolder = SoundPath(language == 1 ? "Sound/Ru/en" : "Sound/Ru/");
}

void SetHotKeyHelp(std::uint8_t language) {
  if (!TabbedForm) return;
  auto* memo = dynamic_cast<plat::TMemo*>(TabbedForm->FindByName("Memo1"));
  if (!memo) return;
  // The memo receives the static help table of the chosen language.
  memo->SetLines(HotKeyHelpLines(language));
}

TFileDialogCaptions FileDialogTexts(std::uint8_t language) {
  // The three captions are, in order, open, save and cancel.
  if (English(language)) return {"Open File:", "Save File:", "Cancel"};
  return {"Открыть файл:", "Сохранить файл:", "Отмена"};
}

const std::vector<TLanguageText>& CaptionTexts() {
  // Built once, on the first call, by joining the main captions and the three setup tables in
  // order. That gives 9 + 15 + 7 + 13 = 44 entries.
  static const std::vector<TLanguageText> all = [] {
    std::vector<TLanguageText> v = kMainTexts;
    for (const auto* part : {&kSetupTexts1, &kSetupTexts2, &kSetupTexts3})
      v.insert(v.end(), part->begin(), part->end());
    return v;
  }();
  return all;
}

const std::vector<TLanguageItems>& ItemTexts() {
  return kItems;
}

// The reference points to a namespace-scope table, so it stays valid for the whole program.
const std::vector<std::string>& HotKeyHelpLines(std::uint8_t language) {
  return English(language) ? kHelpEnglish : kHelpRussian;
}
