// The window toolkit in-process: the form-description reader, ownership,
// the main form built from its resource, tab order, scaling, the title.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "setup/AdminPassword.h"
#include "setup/U_Main.h"
#include "vcl/Buttons.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/TextRules.h"
#include "win_support.h"

namespace {

// Records what the reader does to it.
class TProbe : public vcl::TComponent {
public:
    using TComponent::TComponent;
    // The name goes to a list outside the object, because the tests look at it after the probe is
    // gone. Name() can still be read here: the base part is destroyed only after this body has
    // run.
    ~TProbe() override { destroyed().push_back(Name()); }
    const char* ClassName() const override { return "TProbe"; }
    // Six property names are recorded, and another name goes on to the base class. The case with
    // Colour in FaultsFailTheRead expects such a name to end in EReadError.
    bool SetProperty(const std::string& name, const vcl::TDfmValue& v) override {
        if (name == "Caption" || name == "Lines.Strings" || name == "Style" || name == "Data" ||
            name == "Count" || name == "Kind") {
            // Values stay in the order of their arrival, and the tests pick them by position: for
            // First in kGood, Lines.Strings is 0, Style 1, Data 2, Count 3 and Kind 4.
            values.push_back({name, v});
            return true;
        }
        return TComponent::SetProperty(name, v);
    }
    bool BindEvent(const std::string& name, const vcl::TMethod& m) override {
        // The pointer form of any_cast gives null instead of throwing when the any is empty or
        // holds another type. A published method that is no notify event is thus turned down with
        // false, like an unknown event name.
        const auto* f = std::any_cast<vcl::TNotifyEvent>(&m.code);
        if (name != "OnClick" || !f) return false;
        OnClick = *f;
        return true;
    }
    void Loaded() override { loaded = true; }
    // One list serves the probes of the whole process and keeps its names from test to test, so a
    // test that compares it has to clear it first.
    static std::vector<std::string>& destroyed() {
        static std::vector<std::string> names;
        return names;
    }
    std::vector<std::pair<std::string, vcl::TDfmValue>> values;
    vcl::TNotifyEvent OnClick;
    bool loaded = false;
};

// Differs from TProbe only in the class name, which has to match the one in the first line of a
// description. The tests create the root themselves, so this class is not registered.
class TProbeRoot : public TProbe {
public:
    using TProbe::TProbe;
    const char* ClassName() const override { return "TProbeRoot"; }
};

// Registering inside the initializer of a constant gets it done before the tests run. The comma
// operator drops the result of the call and yields true.
const bool probeRegistered = (vcl::RegisterComponentClass("TProbe", [](vcl::TComponent* o) { return new TProbe(o); }), true);

struct ReaderFixture : ::testing::Test {
    TProbeRoot root{nullptr};
    // Points into the tree that root owns, so it is not deleted here.
    TProbe* first = nullptr;
    int clicks = 0;
    // The table's functions capture this fixture, so the table and the handlers bound from it may
    // be used only while the fixture lives. A new table is made for each read.
    vcl::TPublishedClass published() {
        vcl::TPublishedClass p;
        // The setter answers whether the component has the type of the field; a component of
        // another class leaves first null and gives false.
        p.fields.push_back({"First", [this](vcl::TComponent* c) { return (first = dynamic_cast<TProbe*>(c)) != nullptr; }});
        p.methods.push_back({"FirstClick", vcl::TNotifyEvent([this](vcl::TObject*) { ++clicks; })});
        // The name can be found but carries no notify event, so TProbe::BindEvent refuses it. This
        // fault differs from a handler name that is missing from the table.
        p.methods.push_back({"NotAHandler", {}});
        return p;
    }
    void Read(const std::string& text) { vcl::ReadComponent(text, root, published()); }
};

// Packs the value forms into one text: a string made of quoted parts and character codes and
// continued after a plus sign, a list with an empty first entry, a set, binary data over two
// lines, a negative number and an identifier.
const char* const kGood = R"(object Root: TProbeRoot
  Caption = 'Line one'#13#10'It''s '+
    'joined'
  object First: TProbe
    Lines.Strings = (
      ''
      'second')
    Style = [fsBold, fsItalic]
    Data = {0A0b
      FF}
    Count = -11
    Kind = bkClose
    OnClick = FirstClick
  end
  object Second: TProbe
  end
end
)";

TEST_F(ReaderFixture, ReadsValuesFieldsAndEvents) {
    Read(kGood);
    EXPECT_EQ(root.Name(), "Root");
    // The count is asserted because the lines below index both components.
    ASSERT_EQ(root.ComponentCount(), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, root.Components(0));
    EXPECT_EQ(first->Name(), "First");
    EXPECT_EQ(root.Components(1)->Name(), "Second");

    ASSERT_EQ(root.values.size(), 1u);
    // The text is put together from 'Line one', the characters 13 and 10, 'It''s ' whose doubled
    // quote stands for one, and 'joined' from the next line.
    EXPECT_EQ(root.values[0].second.text, "Line one\r\nIt's joined");

    // Five values, not six: OnClick went through BindEvent and left no entry here.
    ASSERT_EQ(first->values.size(), 5u);
    const vcl::TDfmValue& lines = first->values[0].second;
    EXPECT_EQ(lines.kind, vcl::TDfmValue::StringList);
    EXPECT_EQ(lines.items, (std::vector<std::string>{"", "second"}));
    EXPECT_EQ(first->values[1].second.items, (std::vector<std::string>{"fsBold", "fsItalic"}));
    // The digits 0A0b and FF are read as pairs across the line break and in either letter case,
    // which gives three bytes.
    EXPECT_EQ(first->values[2].second.bytes, (std::vector<unsigned char>{0x0A, 0x0B, 0xFF}));
    EXPECT_EQ(first->values[3].second.integer, -11);
    EXPECT_EQ(first->values[4].second.kind, vcl::TDfmValue::Identifier);
    EXPECT_EQ(first->values[4].second.text, "bkClose");

    ASSERT_TRUE(first->OnClick);
    // Calling the bound event shows that it leads to the fixture's own counter and not merely that
    // something was bound.
    first->OnClick(first);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(first->loaded);
    EXPECT_TRUE(root.loaded);
}

TEST_F(ReaderFixture, CodePointsBecomeUtf8) {
    // 1053 is U+041D, in UTF-8 D0 9D, and 1072 is U+0430, in UTF-8 D0 B0. The quoted x follows as
    // a plain byte.
    Read("object Root: TProbeRoot\n  Caption = #1053#1072'x'\nend\n");
    EXPECT_EQ(root.values.at(0).second.text, "\xD0\x9D\xD0\xB0x");  // "Нах"
}

// Every fault of a description stops the reading with EReadError.
TEST_F(ReaderFixture, FaultsFailTheRead) {
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"class not registered", "object Root: TProbeRoot\n object A: TNoSuchClass\n end\nend\n"},
        {"handler not published", "object Root: TProbeRoot\n object A: TProbe\n OnClick = Missing\n end\nend\n"},
        {"method that is no handler", "object Root: TProbeRoot\n object A: TProbe\n OnClick = NotAHandler\n end\nend\n"},
        {"event the class lacks", "object Root: TProbeRoot\n object A: TProbe\n OnEnter = FirstClick\n end\nend\n"},
        {"unknown property", "object Root: TProbeRoot\n Colour = 5\nend\n"},
        {"name used twice", "object Root: TProbeRoot\n object A: TProbe\n end\n object A: TProbe\n end\nend\n"},
        {"other root class", "object Root: TSomethingElse\nend\n"},
        {"missing end", "object Root: TProbeRoot\n Caption = 'x'\n"},
        {"unterminated string", "object Root: TProbeRoot\n Caption = 'x\nend\n"},
        {"odd binary", "object Root: TProbeRoot\n object A: TProbe\n Data = {ABC}\n end\nend\n"},
        {"text after the end", "object Root: TProbeRoot\nend\nrest\n"},
    };
    for (const auto& c : cases) {
        // A new root for each case keeps what a broken read left behind out of the next one.
        // Several cases name their component A, which would clash in a shared root.
        TProbeRoot fresh(nullptr);
        EXPECT_THROW(vcl::ReadComponent(c.text, fresh, published()), vcl::EReadError) << c.what;
    }
}

TEST(Ownership, OwnedComponentsGoWithTheirOwnerLastCreatedFirst) {
    // Earlier tests in the same process have left the names of their probes in the list.
    TProbe::destroyed().clear();
    {
        TProbe owner(nullptr);
        owner.SetName("owner");
        // No pointer is kept: the constructor hands the probe to its owner, which deletes it
        // later.
        for (int i = 0; i < 4; ++i) new TProbe(&owner);
        owner.Components(0)->SetName("x");
        owner.Components(1)->SetName("gone");
        owner.Components(2)->SetName("y");
        owner.Components(3)->SetName("z");
        auto* grandchild = new TProbe(owner.Components(2));
        grandchild->SetName("y.child");
        delete owner.Components(1);  // leaves its owner's list
        EXPECT_EQ(owner.ComponentCount(), 3);
        EXPECT_EQ(owner.FindComponent("gone"), nullptr);
    }
    // "gone" was deleted by hand. "owner" comes before its children because the body of ~TProbe
    // runs ahead of the base destructor that frees them. The remaining x, y, z go backwards, and y
    // again records itself before its own child.
    EXPECT_EQ(TProbe::destroyed(), (std::vector<std::string>{"gone", "owner", "z", "y", "y.child", "x"}));
}

// The toolkit has no default and no cancel button: a description that asks
// for one is refused, naming the property; one that says False loads.
TEST(ButtonProperties, DefaultOrCancelButtonIsRefused) {
    const struct {
        const char* cls;
        const char* line;
        bool refused;
    } cases[] = {
        {"TButton", "Default = True", true},   {"TButton", "Cancel = True", true},
        {"TBitBtn", "Default = True", true},   {"TBitBtn", "Cancel = True", true},
        {"TButton", "Default = False", false}, {"TBitBtn", "Cancel = False", false},
    };
    // The class publishes no fields and no methods, so the button B needs no counterpart and the
    // property is the one thing under test.
    const vcl::TFormClass formClass{"TButtonsForm", {}, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.line);
        const std::string text = std::string("object F: TButtonsForm\n  object B: ") + c.cls + "\n    " + c.line +
                                 "\n  end\nend\n";
        vcl::TForm form(nullptr);
        if (!c.refused) {
            EXPECT_NO_THROW(form.LoadFromText(text, formClass));
            continue;
        }
        try {
            form.LoadFromText(text, formClass);
            ADD_FAILURE() << "loaded";
        } catch (const vcl::EReadError& e) {
            // The property is the part of the line before the first blank: "Default = True" gives
            // "Default", and the message must contain "B.Default", the component's name with the
            // property.
            const std::string property = std::string(c.line).substr(0, std::string(c.line).find(' '));
            EXPECT_NE(e.Message().find("B." + property), std::string::npos) << e.Message();
        }
    }
}

// The main form as the program builds it, from its resource.
struct MainForm : ::testing::Test {
    TF_Settings* form = nullptr;
    void SetUp() override {
        // The application becomes the owner, yet TearDown deletes the form after each test. That
        // works because a deleted component leaves its owner's list, as the ownership test shows.
        form = new TF_Settings(vcl::Application);
        form->LoadFromResource(TF_Settings::FormClass(form));
    }
    void TearDown() override { delete form; }
};

TEST_F(MainForm, EveryPublishedFieldIsFilled) {
    const vcl::TComponent* fields[] = {
        form->GroupBox1, form->Ed_SERVER, form->Ed_BASE,     form->BB_BASE,       form->BB_FBInstall,
        form->M_Messech, form->Panel1,    form->BB_Load,     form->BB_Close,      form->BB_Save,
        form->IBDbase,   form->IBTransaction, form->IBTransRead, form->IBQuery, form->DataSource1,
        form->BB_FBCheck, form->BB_Services};
    for (const vcl::TComponent* f : fields) {
        // Asserted, since the next line reads through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Owner(), form) << f->Name();
    }
    // As many as the fields listed above, so the form owns no component without a published field.
    EXPECT_EQ(form->ComponentCount(), 17);
    // The five data-access components come last, in their order.
    const char* tail[] = {"IBDbase", "IBTransaction", "IBTransRead", "IBQuery", "DataSource1"};
    // The twelve visible controls hold the places 0 to 11, so the data-access components stand at
    // 12 to 16.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form->Components(12 + i)->Name(), tail[i]);
}

TEST_F(MainForm, DesignTextsAndSettings) {
    EXPECT_EQ(form->Caption(), "Настройка");
    EXPECT_EQ(form->Ed_SERVER->Text(), "localhost");
    EXPECT_EQ(form->Ed_BASE->Text(), "BASE.GDB");
    EXPECT_EQ(form->M_Messech->GetText(), "\r\n");
    EXPECT_TRUE(form->M_Messech->ReadOnly());
    EXPECT_EQ(form->BB_Close->Kind(), vcl::bkClose);
    // The close button works through its kind and needs no handler; DialogKeysOfTheLoop shows it
    // closing the form.
    EXPECT_FALSE(form->BB_Close->OnClick);
    EXPECT_EQ(form->BB_Close->NumGlyphs(), 2);
    EXPECT_EQ(form->BB_Close->Glyph().width, 32);  // the standard close picture
    for (vcl::TBitBtn* b : {form->BB_BASE, form->BB_FBInstall, form->BB_Load, form->BB_Save}) {
        // Two glyphs in a picture 32 wide and 16 high lie side by side, which makes each of them
        // 16 by 16.
        EXPECT_EQ(b->NumGlyphs(), 2) << b->Name();
        EXPECT_EQ(b->Glyph().width, 32) << b->Name();
        EXPECT_EQ(b->Glyph().height, 16) << b->Name();
    }
    EXPECT_EQ(form->BB_Services->Glyph().width, 16);
    // Loading the form must not open the database.
    EXPECT_FALSE(form->IBDbase->Connected());
    EXPECT_EQ(form->IBDbase->AliasName(), "SYSDBA");
}

TEST_F(MainForm, HandlersAreBound) {
    // The element type is spelled out so that pointers to different button classes fit into one
    // list. BB_Close is left out, since its OnClick stays empty.
    for (vcl::TButton* b : std::initializer_list<vcl::TButton*>{form->BB_BASE, form->BB_FBInstall,
                                                                form->BB_Load, form->BB_Save,
                                                                form->BB_FBCheck, form->BB_Services})
        EXPECT_TRUE(b->OnClick) << b->Name();
    EXPECT_TRUE(form->OnClose);
}

// What the shell is asked to open; it answers as Wine does, which has no
// services console.
class ShellCalls : public wintest::ForwardingWinApi {
public:
    struct Call {
        HWND owner;
        std::string verb, file, parameters;
        bool folderGiven;
        INT show;
    };
    std::vector<Call> calls;
    HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                            INT show) override {
        // The texts are copied because the pointers need not outlive the call. A null pointer
        // becomes "(none)", which keeps it apart from an empty text.
        auto text = [](LPCSTR p) { return p ? std::string(p) : std::string("(none)"); };
        calls.push_back({owner, text(verb), text(file), text(parameters), folder != nullptr, show});
        // ShellExecute reports success with a value above 32; this code is 2, so the caller sees a
        // failure and nothing is really opened.
        return reinterpret_cast<HINSTANCE>(ERROR_FILE_NOT_FOUND);
    }
};

TEST_F(MainForm, ServicesButtonAsksTheShellForTheConsole) {
    ShellCalls shell;
    // Declared after shell, so the seam is taken down before the object it leads to is destroyed.
    win::ScopedWinApi seam(shell);
    form->BB_Services->Click();
    // Exactly one call: the failure that the shell reports must not make the button try again.
    ASSERT_EQ(shell.calls.size(), 1u);
    const ShellCalls::Call& c = shell.calls[0];
    EXPECT_EQ(c.owner, nullptr);
    EXPECT_EQ(c.verb, "open");
    EXPECT_EQ(c.file, "services.msc");
    EXPECT_EQ(c.parameters, "/s");
    EXPECT_FALSE(c.folderGiven);
    EXPECT_EQ(c.show, SW_SHOWNORMAL);
}

TEST_F(MainForm, OnlyFourControlsShowHints) {
    std::vector<std::string> hinted;
    std::vector<vcl::TControl*> all;
    form->GetTabOrderList(all);
    for (vcl::TControl* c : all)
        if (c->ShowHint()) hinted.push_back(c->Name());
    // The names come in the order in which GetTabOrderList delivers the controls, so a change of
    // the tab order can break this line too.
    EXPECT_EQ(hinted, (std::vector<std::string>{"Ed_BASE", "BB_BASE", "BB_FBInstall", "BB_Services"}));
    EXPECT_EQ(form->Ed_BASE->Hint(), "Путь и название файла базы\r\nПример: BASE.GDB\r\nПример: D/BASA/BASE.GDB");
    // The form's own flag is off, so the four controls do not take theirs from it.
    EXPECT_FALSE(form->ShowHint());
}

TEST_F(MainForm, WindowsCarryTheirIdsAndSizes) {
    RECT r;
    GetClientRect(form->Handle(), &r);
    // The left and top of a client rectangle are 0, so right and bottom are its width and height.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 182);
    // The ids 101 to 110 follow the tab order, and the two containers come after them with 111 and
    // 112.
    const struct {
        vcl::TControl* c;
        int id;
    } ids[] = {{form->Ed_SERVER, 101}, {form->Ed_BASE, 102}, {form->BB_BASE, 103}, {form->BB_FBInstall, 104},
               {form->M_Messech, 105}, {form->BB_FBCheck, 106}, {form->BB_Services, 107}, {form->BB_Load, 108},
               {form->BB_Close, 109}, {form->BB_Save, 110}, {form->GroupBox1, 111}, {form->Panel1, 112}};
    for (const auto& e : ids) EXPECT_EQ(GetDlgCtrlID(e.c->Handle()), e.id) << e.c->Name();
    // Auto height: the font's text height and 8 pixels of border.
    int expected = form->Ed_SERVER->Font().TextHeight() + 8;
    EXPECT_EQ(form->Ed_SERVER->Height(), expected);
    EXPECT_EQ(form->Ed_BASE->Height(), expected);
    EXPECT_EQ(form->GroupBox1->Height(), 141);
    // The panel begins where the 141 pixels of the group box end, which leaves 182 - 141 = 41
    // pixels of the client area.
    EXPECT_EQ(form->Panel1->Top(), 141);
}

// The window's font everywhere, bold on the four buttons of the group box
// that carry their own, as the windows are drawn.
TEST_F(MainForm, RegularAndBoldFonts) {
    EXPECT_EQ(form->Font().name, "MS Sans Serif");
    // The design height of -11 holds for 96 pixels per inch; at another resolution the expected
    // value is scaled with rounding, for example -11 * 120 / 96 = -13.75, rounded to -14.
    EXPECT_EQ(form->Font().height, MulDiv(-11, form->PixelsPerInch(), 96));
    EXPECT_EQ(form->Font().style, 0u);
    const struct {
        vcl::TControl* c;
        bool bold;
    } controls[] = {{form->GroupBox1, false}, {form->Ed_SERVER, false},  {form->Ed_BASE, false},
                    {form->BB_BASE, true},    {form->BB_FBInstall, true}, {form->M_Messech, false},
                    {form->BB_FBCheck, true}, {form->BB_Services, true},  {form->Panel1, false},
                    {form->BB_Load, false},   {form->BB_Close, false},    {form->BB_Save, false}};
    for (const auto& e : controls) {
        const vcl::TFont& f = e.c->Font();
        EXPECT_EQ(f.name, form->Font().name) << e.c->Name();
        EXPECT_EQ(f.height, form->Font().height) << e.c->Name();
        EXPECT_EQ(f.style, e.bold ? unsigned(vcl::fsBold) : 0u) << e.c->Name();
        // The panel draws itself with Font(); the system's controls keep the
        // font they were given.
        if (e.c == form->Panel1) continue;
        LOGFONTW lf{};
        auto font = reinterpret_cast<HFONT>(SendMessageW(e.c->Handle(), WM_GETFONT, 0, 0));
        // A window that was never given a font answers WM_GETFONT with null, so this proves that
        // the toolkit passed one on.
        ASSERT_NE(font, nullptr) << e.c->Name();
        ASSERT_NE(GetObjectW(font, sizeof lf, &lf), 0) << e.c->Name();
        EXPECT_EQ(lf.lfWeight, e.bold ? FW_BOLD : FW_NORMAL) << e.c->Name();
        EXPECT_EQ(lf.lfHeight, form->Font().height) << e.c->Name();
        EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif") << e.c->Name();
    }
}

// The design-time settings of the five data-access components, as read
// from the form's own resource (no alias record in the registry).
TEST(MainFormData, DataAccessComponentsAsDesigned) {
    // A record left by an earlier run could change what is read. The result is not checked,
    // because the key may well be absent.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\FIBC_Software\\Aliases\\SYSDBA");
    // Created here and not in the MainForm fixture, whose SetUp would load the form before the
    // registry key is gone.
    auto* form = new TF_Settings(vcl::Application);
    form->LoadFromResource(TF_Settings::FormClass(form));
    auto lines = [](const vcl::TStringList& l) { return l.Lines(); };

    fib::TpFIBDatabase* db = form->IBDbase;
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->DBName(), "localhost:/BASE.GDB");
    // The password is compared with the value of the program's own function, so the test follows a
    // change made there.
    EXPECT_EQ(lines(db->DBParams()), (std::vector<std::string>{"user_name=SYSDBA", "lc_ctype=WIN1251",
                                                                "password=" + setup::AdminPassword()}));
    // The database stands before both transactions in the form, so these references point forward
    // and can be resolved only once the later components exist. The transactions in turn point
    // back to the database.
    EXPECT_EQ(db->DefaultTransaction(), form->IBTransRead);
    EXPECT_EQ(db->DefaultUpdateTransaction(), form->IBTransaction);
    EXPECT_EQ(db->SQLDialect(), 1);
    EXPECT_EQ(db->Timeout(), 0);
    EXPECT_TRUE(db->UpperOldNames());
    EXPECT_EQ(db->AliasName(), "SYSDBA");
    EXPECT_EQ(db->WaitForRestoreConnect(), 0);
    EXPECT_FALSE(db->UseLoginPrompt());

    const struct {
        fib::TpFIBTransaction* t;
        std::vector<std::string> params;
    } transactions[] = {{form->IBTransaction, {"write", "nowait", "concurrency"}},
                        {form->IBTransRead, {"read", "nowait", "read_committed", "rec_version"}}};
    for (const auto& e : transactions) {
        EXPECT_EQ(e.t->DefaultDatabase(), db) << e.t->Name();
        EXPECT_EQ(e.t->TimeoutAction(), "TARollback") << e.t->Name();
        EXPECT_EQ(lines(e.t->TRParams()), e.params) << e.t->Name();
        EXPECT_EQ(e.t->TPBMode(), "tpbDefault") << e.t->Name();
    }

    fib::TpFIBDataSet* query = form->IBQuery;
    EXPECT_EQ(query->Database(), db);
    // The same split as in the database: reading goes through IBTransRead, changes through
    // IBTransaction.
    EXPECT_EQ(query->Transaction(), form->IBTransRead);
    EXPECT_EQ(query->UpdateTransaction(), form->IBTransaction);
    EXPECT_EQ(query->UpdateRecordTypes(),
              (std::vector<std::string>{"cusUnmodified", "cusModified", "cusInserted", "cusDeleted"}));
    // The lines are compared with their indents, and with the blank after PARAMETR in the last
    // one.
    EXPECT_EQ(lines(query->SelectSQL()),
              (std::vector<std::string>{"SELECT", "    ID,", "    NAME,", "    INT_VAL,", "    CUR_VAL,",
                                        "    STR_VAL", "FROM", "    PARAMETR "}));
    EXPECT_EQ(form->DataSource1->DataSet(), query);
    // No check in this test is an ASSERT, so this line is reached after a failed one too.
    delete form;
}

TEST_F(MainForm, TabOrderGroupBoxFirstThenPanel) {
    form->Show(SW_SHOWNOACTIVATE);
    std::vector<std::string> names;
    for (vcl::TControl* c : form->TabStops()) names.push_back(c->Name());
    // The group box and the panel are no stops themselves. The seven controls of the box come
    // first, then the three buttons of the panel.
    EXPECT_EQ(names, (std::vector<std::string>{"Ed_SERVER", "Ed_BASE", "BB_BASE", "BB_FBInstall", "M_Messech",
                                               "BB_FBCheck", "BB_Services", "BB_Load", "BB_Close", "BB_Save"}));
    form->Hide();
}

TEST_F(MainForm, ScalingFollowsTheTextHeight) {
    int before = form->Ed_SERVER->Font().TextHeight();
    form->ScaleForScreen(144);
    EXPECT_EQ(form->Font().height, -17);  // -11 * 144 / 96, rounded
    EXPECT_EQ(form->BB_BASE->Font().height, -17);
    int after = form->Font().TextHeight();
    // The positions follow the measured text height and not the resolution. If the larger font
    // happens to measure the same, there is nothing to compare.
    if (after != before) {
        EXPECT_EQ(form->BB_BASE->Left(), MulDiv(168, after, 13));
        // Both edges are scaled and the width is their difference, so neighbours still meet. With
        // a text height of 22 the edges 168 and 290 become 284 and 491, a width of 207, while
        // scaling 122 alone would give 206.
        EXPECT_EQ(form->BB_BASE->Width(), MulDiv(168 + 122, after, 13) - MulDiv(168, after, 13));
        EXPECT_EQ(form->Ed_SERVER->Height(), after + 8);
    }
}

// The memo's line list works on the control itself: what the buffer holds
// is what the window shows, byte for byte in the ANSI code page.
TEST_F(MainForm, MemoLinesChangeTheControl) {
    auto shown = [&] {
        HWND h = form->M_Messech->Handle();
        // One more than the length for the closing NUL that GetWindowTextW writes. The next line
        // cuts the text to the returned count, which leaves the NUL out.
        std::wstring w(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
        w.resize(size_t(GetWindowTextW(h, w.data(), int(w.size()))));
        return vcl::WideToAnsi(w);
    };
    vcl::TMemoStrings& lines = form->M_Messech->Lines();
    // The form is designed with one line break in the memo, which would otherwise stay in front of
    // the appended text.
    lines.ClearText();
    EXPECT_EQ(shown(), "");
    lines.AppendLine("\xF1\xF2\xF0\xEE\xEA\xE0");  // строка
    lines.AppendLine("gds_db           3050/tcp");
    // Replaces the Cyrillic line. The text wraps in the window, yet the numbers keep counting
    // lines and not rows, as the next call shows.
    lines.ReplaceLine(0, "first, longer than the memo is wide, so that it wraps over rows");
    lines.ReplaceLine(2, "tail");
    const std::string want =
        "first, longer than the memo is wide, so that it wraps over rows\r\ngds_db           3050/tcp\r\ntail";
    EXPECT_EQ(lines.WholeText(), want);
    EXPECT_EQ(shown(), want);
    // Number 9 lies far beyond the end, and the call changes nothing.
    lines.ReplaceLine(9, "nothing");
    EXPECT_EQ(shown(), want);
    lines.ClearText();
    EXPECT_EQ(shown(), "");
}

// The dialog keys as the loop takes them: Enter presses only a focused
// button, the accelerator letter presses "&Выйти" from a button or with Alt,
// but is typed into an edit box; the close kind closes its form.
TEST_F(MainForm, DialogKeysOfTheLoop) {
    int closes = 0;
    // Replaces the form's own OnClose, so each attempt to close is counted and the form stays open
    // for the next key.
    form->OnClose = [&](vcl::TObject*, vcl::TCloseAction& action) {
        ++closes;
        action = vcl::caNone;  // keeps the test's process going
    };
    form->Show(SW_SHOWNORMAL);
    vcl::Application->ProcessMessages();
    // The message is posted and not sent, so that it passes through the application's loop, where
    // the dialog keys are handled. ProcessMessages empties the queue before the count is checked.
    auto post = [&](vcl::TControl* c, UINT msg, WPARAM wp) {
        c->SetFocus();
        PostMessageW(c->Handle(), msg, wp, 0);
        vcl::Application->ProcessMessages();
    };
    post(form->Ed_BASE, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(closes, 0) << "Enter in an edit box";
    post(form->BB_Close, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(closes, 0) << "Esc";
    post(form->BB_Close, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(closes, 1) << "Enter on the focused close button";
    // The small letter is posted while the caption holds the capital one, so the letter case must
    // not matter.
    post(form->BB_Load, WM_CHAR, L'\x0432');  // в
    EXPECT_EQ(closes, 2) << "the letter on a button";
    post(form->Ed_SERVER, WM_SYSCHAR, L'\x0412');  // Alt+В
    EXPECT_EQ(closes, 3) << "Alt and the letter in an edit box";
    // With the whole text selected, the typed letter replaces "localhost", and the box then holds
    // just the one byte E2, the letter в in the ANSI code page.
    form->Ed_SERVER->SelectAll();
    post(form->Ed_SERVER, WM_CHAR, L'\x0432');
    EXPECT_EQ(closes, 3) << "the letter typed into an edit box";
    EXPECT_EQ(form->Ed_SERVER->Text(), "\xE2");
    post(form->Ed_SERVER, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), form->Ed_BASE->Handle());
    form->Hide();
}

// The one accelerator rule of the form and the message boxes.
TEST(Accelerator, TheCharacterAfterASingleAmpersandInEitherCase) {
    // A doubled ampersand stands for the character itself and marks nothing: in "a&&b&c" the pair
    // is passed over, b does not count and c does. An ampersand at the very end has no character
    // to mark.
    const struct {
        const wchar_t* caption;
        wchar_t ch;
        bool is;
    } cases[] = {
        {L"&Yes", L'y', true},         {L"&Yes", L'Y', true},      {L"&Yes", L'e', false},
        {L"&\x0412ыйти", L'\x0432', true},                          // &Выйти, в
        {L"Cancel", L'c', false},      {L"a&&b", L'b', false},     {L"a&&b&c", L'C', true},
        {L"&&", L'&', false},          {L"x&", L'x', false},       {L"", L'a', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::IsAccelerator(c.ch, c.caption), c.is) << vcl::WideToUtf8(c.caption) << " "
                                                              << vcl::WideToUtf8(std::wstring(1, c.ch));
}

TEST(BitBtnLayout, PictureLeftOfCaptionFourApartCentredTogether) {
    auto l = vcl::TBitBtn::CalcLayout({122, 25}, {16, 16}, {80, 13}, 4);
    // Picture, gap and text take 16 + 4 + 80 = 100 of 122 pixels, so the picture starts at 23 / 2
    // = 11 and the text at 11 + 16 + 4 = 31.
    EXPECT_EQ(l.glyph.left, (122 - 100 + 1) / 2);
    EXPECT_EQ(l.text.left - l.glyph.right, 4);
    // Each part is centred by its own height in the same way: (25 - 16 + 1) / 2 = 5 for the
    // picture and (25 - 13 + 1) / 2 = 6 for the text.
    EXPECT_EQ(l.glyph.top, 5);
    EXPECT_EQ(l.text.top, 6);
    auto none = vcl::TBitBtn::CalcLayout({75, 25}, {0, 0}, {40, 13}, 4);
    // Without a picture the gap is dropped as well, and the text alone is centred at 36 / 2 = 18.
    EXPECT_EQ(none.text.left, (75 - 40 + 1) / 2);
}

TEST(ApplicationTitle, TakenFromTheExecutableAtCreation) {
    ASSERT_NE(vcl::Application, nullptr);
    EXPECT_EQ(vcl::Application->Title(), vcl::ApplicationTitle());
    // The name of the test program without folder and extension. BoxWatcher looks for its box
    // under this same title.
    EXPECT_EQ(vcl::Application->Title(), "toolkit_tests");
    wchar_t caption[64] = {};
    GetWindowTextW(vcl::Application->Handle(), caption, 64);
    EXPECT_STREQ(caption, L"toolkit_tests");
}

// The default handling of a failure that escapes a handler: the system's
// box with the text and its full stop, or nothing at all for EAbort.
struct BoxWatcher {
    // Atomic because both threads use it. seen and found are plain members, so they may be read
    // only after Join.
    std::atomic<bool> stop{false};
    std::wstring seen;
    bool found = false;
    std::thread thread;
    explicit BoxWatcher(std::chrono::milliseconds within) {
        thread = std::thread([this, within] {
            auto end = std::chrono::steady_clock::now() + within;
            while (!stop && std::chrono::steady_clock::now() < end) {
                // "#32770" is the window class of the system's dialogs; together with the title it
                // picks out the application's message box.
                if (HWND box = FindWindowW(L"#32770", L"toolkit_tests")) {
                    wchar_t text[256] = {};
                    GetDlgItemTextW(box, 0xFFFF, text, 256);
                    seen = text;
                    found = true;
                    // Presses OK from the watcher's thread, which lets the blocked HandleException
                    // return. It is posted so that the watcher need not wait for the box.
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Has to be called before the watcher goes, because destroying a std::thread that is still
    // joinable ends the program.
    void Join() { thread.join(); }
};

TEST(DefaultHandling, ErrorBoxForAFailureNothingForEAbort) {
    {
        BoxWatcher watcher(std::chrono::milliseconds(5000));
        vcl::Application->HandleException(vcl::EFOpenError("Cannot open file"));
        // When no box came up, this ends the search at once instead of after the full five
        // seconds.
        watcher.stop = true;
        watcher.Join();
        EXPECT_TRUE(watcher.found);
        EXPECT_EQ(watcher.seen, L"Cannot open file.");
    }
    {
        // An exhausted memory shows the class library's own text.
        BoxWatcher watcher(std::chrono::milliseconds(5000));
        vcl::Application->HandleException(std::bad_alloc());
        watcher.stop = true;
        watcher.Join();
        EXPECT_TRUE(watcher.found);
        EXPECT_EQ(watcher.seen, L"Out of memory.");
    }
    {
        BoxWatcher watcher(std::chrono::milliseconds(800));
        vcl::Application->HandleException(vcl::EAbort("silent"));
        // stop is left unset here on purpose of the check: the watcher searches for the whole 800
        // milliseconds, so a box that appears late is noticed as well.
        watcher.Join();
        EXPECT_FALSE(watcher.found) << "a box for EAbort: " << vcl::WideToUtf8(watcher.seen);
    }
}

}  // namespace
