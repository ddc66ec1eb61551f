// The two languages: every text of the tables reaches its control, the unit selectors keep their
// selection, the hot-key help, the sound folder and the language button.

#include <string>
#include <vector>

#include "mainwindow/Language.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::BrowserWindowTest;
using mwtest::WindowTest;

// Each name of the caption tables is a text control of the main window and gets its text in
// both languages.
TEST_F(WindowTest, EveryCaptionOfTheTablesReachesItsControlInBothLanguages) {
  Show();
  // English (1) runs before Russian (0), so the second pass proves that every text is replaced and
  // not just left over from the first pass.
  for (std::uint8_t language : {1, 0}) {
    SetLanguage(language);
    for (const TLanguageText& t : CaptionTexts()) {
      // The cast gives null when the name is missing or the control is not a text control;
      // ASSERT_NE then ends the test before that pointer is used.
      auto* c = dynamic_cast<plat::TTextControl*>(form->FindByName(t.Control));
      ASSERT_NE(c, nullptr) << t.Control;
      // Language 1 selects the English column, and any other value here selects the Russian one.
      EXPECT_EQ(c->Text(), language == 1 ? t.English : t.Russian) << t.Control;
    }
  }
}

TEST_F(WindowTest, TheUnitSelectorsGetTheirItemsOnceAndKeepTheirSelection) {
  Show();
  // The selection is made before any language change, so the check at the end of each pass shows
  // that refilling the items keeps item 2 selected.
  form->ComboBoxO2Output->SetItemIndex(2);
  // English is set twice in a row, so a repeated SetLanguage that appended the items again would
  // fail the count check below.
  for (std::uint8_t language : {1, 1, 0}) {
    SetLanguage(language);
    for (const TLanguageItems& items : ItemTexts()) {
      auto* combo = dynamic_cast<plat::TComboBox*>(form->FindByName(items.Control));
      ASSERT_NE(combo, nullptr) << items.Control;
      const auto& want = language == 1 ? items.English : items.Russian;
      // The item count is checked first, so the loop that follows never indexes past the end of
      // want.
      ASSERT_EQ(combo->Count(), static_cast<int>(want.size())) << items.Control;
      for (int i = 0; i < combo->Count(); ++i)
        EXPECT_EQ(combo->ItemText(i), want[static_cast<std::size_t>(i)]) << items.Control;
    }
    EXPECT_EQ(form->ComboBoxO2Output->ItemIndex(), 2);
  }
}

TEST_F(WindowTest, TheHotKeyHelpHasEighteenLinesInEitherLanguage) {
  Show();
  for (std::uint8_t language : {1, 1, 0}) {
    SetLanguage(language);
    const std::vector<std::string> lines = form->Memo1->Lines();
    // Both languages must give exactly 18 lines; asserting this first also protects the reads of
    // lines[0] and lines[17].
    ASSERT_EQ(lines.size(), 18u);
    // Checking the first and last lines as literals pins down the table itself, not just that the
    // window copies it.
    EXPECT_EQ(lines, HotKeyHelpLines(language));
    EXPECT_EQ(lines[0], language == 1 ? "Hot keys:" : "Горячие клавиши:");
    EXPECT_EQ(lines[17], language == 1 ? "'R'- Reset converter" : "'R'- Сброс конвертера");
  }
}

TEST_F(WindowTest, TheLanguageSetsTheSoundFolderAndTheDefaultsText) {
  Show();
  SetLanguage(1);
  // The English folder is the Russian folder path followed directly by "en".
  EXPECT_EQ(form->SoundFolder, "Sound/Ru/en");
  EXPECT_EQ(DefaultsText, "Defaults");
  SetLanguage(0);
  EXPECT_EQ(form->SoundFolder, "Sound/Ru/");
  EXPECT_EQ(DefaultsText, "Значения по умолчанию");
}

// The file browser the program creates takes the window's language at each show.
TEST_F(BrowserWindowTest, FileBrowserCaptionsFollowTheWindowsLanguage) {
  for (std::uint8_t language : {1, 0, 1}) {
    // Only the Language field is set, without SetLanguage, so this tests that the browser reads
    // the field at each show.
    form->Language = language;
    const TFileDialogCaptions want = FileDialogTexts(language);
    // Both the open and the save show are tried in each language; the sequence 1, 0, 1 would catch
    // a browser that kept the captions of its first show.
    for (bool save : {false, true}) {
      if (save)
        browser->ShowSave("tab");
      else
        browser->ShowOpen("tab");
      EXPECT_EQ(browser->Text1->Text(), save ? want.SaveTitle : want.OpenTitle) << int(language);
      EXPECT_EQ(browser->Cancel_btn->Text(), want.Cancel) << int(language);
      // The browser is hidden after each show, so every ShowOpen or ShowSave starts from a hidden
      // browser.
      browser->Hide();
    }
  }
}

TEST(FileDialogTexts, AnyLanguageButOneIsRussian) {
  EXPECT_EQ(FileDialogTexts(1).OpenTitle, "Open File:");
  EXPECT_EQ(FileDialogTexts(1).Cancel, "Cancel");
  // 0, 2 and 255 all give Russian, so only the value 1 selects English.
  for (std::uint8_t language : {0, 2, 255}) {
    const TFileDialogCaptions c = FileDialogTexts(language);
    EXPECT_EQ(c.OpenTitle, "Открыть файл:");
    EXPECT_EQ(c.SaveTitle, "Сохранить файл:");
    EXPECT_EQ(c.Cancel, "Отмена");
  }
}

class LanguageButtonTest : public WindowTest {
 protected:
  // A tap followed by a second of loop time, enough for the button's animation and the switch it
  // triggers to finish.
  void TapLanguage() {
    Tap(form->Lang_txt);
    rt.Loop().RunFor(1000);
  }
};

TEST_F(LanguageButtonTest, TappingSwitchesToEnglishAndBack) {
  Show();
  TapLanguage();
  // The window starts in Russian, so the first tap switches to English.
  EXPECT_EQ(form->Language, 1);
  EXPECT_EQ(form->Lang_txt->Text(), "En");
  EXPECT_EQ(form->MsgText->Text(), "English ");
  EXPECT_EQ(dynamic_cast<plat::TTextControl*>(form->FindByName("Bt_txt"))->Text(),
            "Bluetooth devices");
  TapLanguage();
  EXPECT_EQ(form->Language, 0);
  EXPECT_EQ(form->Lang_txt->Text(), "Ru");
  EXPECT_EQ(form->MsgText->Text(), "Русский язык");
  EXPECT_EQ(dynamic_cast<plat::TTextControl*>(form->FindByName("Bt_txt"))->Text(),
            "Bluetooth устройства");
}

TEST_F(LanguageButtonTest, TheButtonsTextIsWhiteAgainOnceTheSwitchIsDone) {
  Show();
  for (const char* shown : {"En", "Ru"}) {
    TapLanguage();
    EXPECT_EQ(form->Lang_txt->Text(), shown);
    // The animation has stopped once the switch is done, and the text colour is checked only after
    // that.
    EXPECT_FALSE(form->LangAnimation->Running());
    EXPECT_EQ(form->Lang_txt->Color(), plat::TAlphaColors::White) << shown;
  }
}

TEST_F(LanguageButtonTest, TheButtonsTextDecidesNotTheLanguageByte) {
  Show();
  // The button shows "En" while the byte already says Russian, so the tap goes to Russian because
  // of the text; a switch based on the byte would have gone to English.
  form->Lang_txt->SetText("En");
  form->Language = 0;
  TapLanguage();
  EXPECT_EQ(form->Language, 0);
  EXPECT_EQ(form->Lang_txt->Text(), "Ru");
}

TEST_F(LanguageButtonTest, TheChosenLanguageComesBackAtTheNextStart) {
  Show();
  TapLanguage();
  // The window is closed after the switch and then rebuilt, so the language must come from what
  // was stored at close.
  form->Close();
  RestartWindow();
  Show();
  // Bringing back the stored language shows no message box.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form->Lang_txt->Text(), "En");
  EXPECT_EQ(form->SoundFolder, "Sound/Ru/en");
}

}  // namespace
