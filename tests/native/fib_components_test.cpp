// The data-access components as the form-description reader builds them.
#include <gtest/gtest.h>

#include "fib/AliasStore.h"
#include "fib/FIBComponents.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBRegister.h"

namespace {

// These four helpers build values as a form description would carry them, so that the tests can
// set properties without parsing any form text.
vcl::TDfmValue Str(const std::string& s) { vcl::TDfmValue v; v.kind = vcl::TDfmValue::String; v.text = s; return v; }
vcl::TDfmValue Ident(const std::string& s) { vcl::TDfmValue v; v.kind = vcl::TDfmValue::Identifier; v.text = s; return v; }
// Sets no kind, so it relies on a new TDfmValue already being of the integer kind.
vcl::TDfmValue Int(long long i) { vcl::TDfmValue v; v.integer = i; return v; }
vcl::TDfmValue List(std::vector<std::string> items, vcl::TDfmValue::Kind kind = vcl::TDfmValue::StringList) {
    vcl::TDfmValue v; v.kind = kind; v.items = std::move(items); return v;
}

// Plays the part of the form: components made with it as owner are listed in it, which is how
// Build reaches them all at the end.
class Owner : public vcl::TComponent {
public:
    Owner() : vcl::TComponent(nullptr) {}
    const char* ClassName() const override { return "TOwner"; }
};

// Goes by class name, as a form reader would, so RegisterClasses must have run before. An unknown
// class is recorded as a failure and comes back as null.
vcl::TComponent* Make(Owner& owner, const char* cls, const char* name) {
    vcl::TComponent* c = vcl::CreateComponentByClassName(cls, &owner);
    EXPECT_NE(c, nullptr) << cls;
    if (c) c->SetName(name);
    return c;
}

// Needs a component that is not null. A refused property is recorded under its class and name, and
// the test goes on to the next one.
void Set(vcl::TComponent* c, const std::string& name, const vcl::TDfmValue& v) {
    EXPECT_TRUE(c->SetProperty(name, v)) << c->ClassName() << "." << name;
}

std::vector<std::string> LinesOf(const vcl::TStringList& l) { return l.Lines(); }

// The five components of the tool's form, with their design-time settings.
struct FormFixture : ::testing::Test {
    Owner owner;
    fib::MemoryAliasStore aliases;
    // Plain pointers to the components Build makes under owner; they stay null in a test that does
    // not call Build, and the fixture does not delete them.
    fib::TpFIBDatabase* db = nullptr;
    fib::TpFIBTransaction *write = nullptr, *read = nullptr;
    fib::TpFIBDataSet* query = nullptr;
    fib::TDataSource* source = nullptr;

    void SetUp() override { fib::RegisterClasses(); }

    // Makes the components and sets their properties first, and calls Loaded at the very end,
    // because some properties name components that do not exist yet. The default parameter lines
    // hold no password.
    void Build(std::vector<std::string> params = {"user_name=SYSDBA", "lc_ctype=WIN1251"}) {
        db = dynamic_cast<fib::TpFIBDatabase*>(Make(owner, "TpFIBDatabase", "IBDbase"));
        ASSERT_NE(db, nullptr);
        // Has to come before the Loaded calls below: the stored alias is read there, from this
        // store.
        db->SetAliasStore(&aliases);
        Set(db, "DBName", Str("design:/x.gdb"));
        Set(db, "DBParams.Strings", List(std::move(params)));
        // IBTransRead is made further down, so at this point the reference can be no more than a
        // name.
        Set(db, "DefaultTransaction", Ident("IBTransRead"));
        Set(db, "DefaultUpdateTransaction", Ident("IBTransaction"));
        Set(db, "SQLDialect", Int(1));
        Set(db, "Timeout", Int(0));
        Set(db, "UpperOldNames", Ident("True"));
        Set(db, "AliasName", Str("SYSDBA"));
        Set(db, "WaitForRestoreConnect", Int(0));
        Set(db, "Left", Int(8));
        Set(db, "Top", Int(8));
        write = dynamic_cast<fib::TpFIBTransaction*>(Make(owner, "TpFIBTransaction", "IBTransaction"));
        Set(write, "DefaultDatabase", Ident("IBDbase"));
        Set(write, "TimeoutAction", Ident("TARollback"));
        Set(write, "TRParams.Strings", List({"write", "nowait", "concurrency"}));
        Set(write, "TPBMode", Ident("tpbDefault"));
        read = dynamic_cast<fib::TpFIBTransaction*>(Make(owner, "TpFIBTransaction", "IBTransRead"));
        Set(read, "DefaultDatabase", Ident("IBDbase"));
        Set(read, "TRParams.Strings", List({"read", "nowait", "read_committed", "rec_version"}));
        query = dynamic_cast<fib::TpFIBDataSet*>(Make(owner, "TpFIBDataSet", "IBQuery"));
        Set(query, "Database", Ident("IBDbase"));
        Set(query, "Transaction", Ident("IBTransRead"));
        Set(query, "UpdateTransaction", Ident("IBTransaction"));
        // Passed as a set, not as the list of strings that List builds by default.
        Set(query, "UpdateRecordTypes",
            List({"cusUnmodified", "cusModified", "cusInserted", "cusDeleted"}, vcl::TDfmValue::Set));
        Set(query, "SelectSQL.Strings", List({"SELECT", "    ID,", "FROM", "    PARAMETR "}));
        source = dynamic_cast<fib::TDataSource*>(Make(owner, "TDataSource", "DataSource1"));
        Set(source, "DataSet", Ident("IBQuery"));
        // Runs when all names exist, so that references can be resolved in either direction: the
        // database names its transactions and they name the database.
        for (int i = 0; i < owner.ComponentCount(); ++i) owner.Components(i)->Loaded();
    }
};

TEST_F(FormFixture, ReferencesResolveAfterLoading) {
    Build();
    EXPECT_EQ(db->DefaultTransaction(), read);
    EXPECT_EQ(db->DefaultUpdateTransaction(), write);
    EXPECT_EQ(write->DefaultDatabase(), db);
    EXPECT_EQ(read->DefaultDatabase(), db);
    EXPECT_EQ(query->Database(), db);
    EXPECT_EQ(query->Transaction(), read);
    EXPECT_EQ(query->UpdateTransaction(), write);
    EXPECT_EQ(source->DataSet(), query);
    EXPECT_EQ(LinesOf(read->TRParams()), (std::vector<std::string>{"read", "nowait", "read_committed", "rec_version"}));
    EXPECT_EQ(query->UpdateRecordTypes().size(), 4u);
    // Blanks at both ends of an SQL line must survive the loading.
    EXPECT_EQ(query->SelectSQL().Get(3), "    PARAMETR ");
}

TEST_F(FormFixture, DesignTimeSettingsAndDefaults) {
    Build();
    EXPECT_EQ(db->DBName(), "design:/x.gdb");
    EXPECT_EQ(db->SQLDialect(), 1);
    EXPECT_TRUE(db->UpperOldNames());
    EXPECT_EQ(db->AliasName(), "SYSDBA");
    EXPECT_FALSE(db->UseLoginPrompt());
    EXPECT_TRUE(db->SaveAliasParamsAfterConnect());
    EXPECT_FALSE(db->Connected());
    // Made without a form, so it shows the component's own default for the library name, which
    // Build leaves alone.
    fib::TpFIBDatabase bare(nullptr);
    EXPECT_EQ(bare.LibraryName(), "libfbclient.so.2");  // gds32.dll on Windows
}

// The lines stay as designed: the password is the tool's to add.
TEST_F(FormFixture, ParamLinesAsDesigned) {
    Build();
    EXPECT_EQ(LinesOf(db->DBParams()), (std::vector<std::string>{"user_name=SYSDBA", "lc_ctype=WIN1251"}));
}

// Three kinds of refusal, each answered with false and no exception: an unknown name, a text for a
// number (even "3"), and an identifier that is no truth value.
TEST_F(FormFixture, UnknownPropertyOrWrongKindIsRefused) {
    fib::TpFIBDatabase db(&owner);
    EXPECT_FALSE(db.SetProperty("Connectedx", Ident("True")));
    EXPECT_FALSE(db.SetProperty("SQLDialect", Str("3")));
    EXPECT_FALSE(db.SetProperty("UpperOldNames", Ident("Maybe")));
}

// A stored alias replaces name, user, character set, role and dialect, and
// leaves the password alone.
TEST_F(FormFixture, AliasRecordReadWhenLoaded) {
    // The fields are name, user, character set, role and dialect, in that order. The role is empty
    // here, so no role line may appear.
    aliases.Write("SYSDBA", {"srv:/stored.gdb", "OTHER", "UTF8", "", "3"});
    Build({"user_name=SYSDBA", "password=pw", "lc_ctype=WIN1251"});
    EXPECT_EQ(db->DBName(), "srv:/stored.gdb");
    EXPECT_EQ(db->SQLDialect(), 3);
    // The stored user and character set take the place of the old lines, so the order stays and
    // the password line keeps its place between them.
    EXPECT_EQ(LinesOf(db->DBParams()),
              (std::vector<std::string>{"user_name=OTHER", "password=pw", "lc_ctype=UTF8"}));
}

// Build gives no role line to replace, so the stored role is appended after the existing lines.
// The other stored values equal the designed ones, apart from the name.
TEST_F(FormFixture, AliasRoleLineAddedWhenStored) {
    aliases.Write("SYSDBA", {"srv:/stored.gdb", "SYSDBA", "WIN1251", "RDB$ADMIN", "1"});
    Build();
    EXPECT_EQ(LinesOf(db->DBParams()),
              (std::vector<std::string>{"user_name=SYSDBA", "lc_ctype=WIN1251", "sql_role_name=RDB$ADMIN"}));
}

}  // namespace
