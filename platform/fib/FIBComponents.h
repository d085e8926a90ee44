// The transaction, data-set and data-source components. The tool places them
// on its form but never starts or opens them, so they only hold their
// design-time settings.
#pragma once

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace fib {

// Declared only, as the classes below hold mere pointers to it; code that uses the connection
// itself must include its own header.
class TpFIBDatabase;
class TpFIBDataSet;

// Holds a transaction's settings. The database is kept twice, as the name read from the form and
// as the pointer found from it in Loaded.
class TpFIBTransaction : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    const char* ClassName() const override { return "TpFIBTransaction"; }
    bool SetProperty(const std::string& name, const vcl::TDfmValue& value) override;
    void Loaded() override;

    // Null before Loaded has run, and afterwards if the name did not resolve.
    TpFIBDatabase* DefaultDatabase() const { return defaultDatabase_; }
    const std::string& TimeoutAction() const { return timeoutAction_; }
    // Gives out the component's own list, so a caller's change to it is a change to the setting.
    vcl::TStringList& TRParams() { return trParams_; }
    const std::string& TPBMode() const { return tpbMode_; }

private:
    std::string defaultDatabaseName_;
    // Not owned: it points to a component of the same owner.
    TpFIBDatabase* defaultDatabase_ = nullptr;
    // Stands when the form description does not mention the property.
    std::string timeoutAction_ = "TARollback";
    vcl::TStringList trParams_;
    std::string tpbMode_ = "tpbDefault";
};

// Holds a data set's query lines and its links to a connection and two transactions, each link
// null until Loaded resolves it.
class TpFIBDataSet : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    const char* ClassName() const override { return "TpFIBDataSet"; }
    bool SetProperty(const std::string& name, const vcl::TDfmValue& value) override;
    void Loaded() override;

    TpFIBDatabase* Database() const { return database_; }
    TpFIBTransaction* Transaction() const { return transaction_; }
    TpFIBTransaction* UpdateTransaction() const { return updateTransaction_; }
    const std::vector<std::string>& UpdateRecordTypes() const { return updateRecordTypes_; }
    vcl::TStringList& SelectSQL() { return selectSQL_; }

private:
    std::string databaseName_, transactionName_, updateTransactionName_;
    TpFIBDatabase* database_ = nullptr;
    TpFIBTransaction* transaction_ = nullptr;
    TpFIBTransaction* updateTransaction_ = nullptr;
    // The member names of the set property, kept as texts in the order of the description.
    std::vector<std::string> updateRecordTypes_;
    vcl::TStringList selectSQL_;
};

// Links to a data set by name, resolved in the same two steps as the classes above.
class TDataSource : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    const char* ClassName() const override { return "TDataSource"; }
    bool SetProperty(const std::string& name, const vcl::TDfmValue& value) override;
    void Loaded() override;

    TpFIBDataSet* DataSet() const { return dataSet_; }

private:
    std::string dataSetName_;
    TpFIBDataSet* dataSet_ = nullptr;
};

}  // namespace fib
