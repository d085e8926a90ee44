/*
 * Takes the design-time settings of the transaction, data-set and data-source components and links
 * them to each other. SetProperty stores references as plain names, since the component named may
 * not have been created yet; Loaded turns the names into pointers. Loaded therefore has to run
 * after the owner holds all its components.
 */
#include "fib/FIBComponents.h"

#include "fib/DfmProps.h"
#include "fib/FIBDatabase.h"

namespace fib {

bool TpFIBTransaction::SetProperty(const std::string& name, const vcl::TDfmValue& v) {
    if (name == "DefaultDatabase") return dfm::Ident(v, defaultDatabaseName_);
    if (name == "TimeoutAction") return dfm::Ident(v, timeoutAction_);
    // Both spellings of a list property are accepted and replace the lines as a whole.
    if (name == "TRParams.Strings" || name == "TRParams") return dfm::Lines(v, trParams_);
    if (name == "TPBMode") return dfm::Ident(v, tpbMode_);
    if (dfm::DesignInfo(name, v)) return true;
    return vcl::TComponent::SetProperty(name, v);
}

void TpFIBTransaction::Loaded() {
    // Stays null when the name is empty, unknown to the owner or belongs to a component of another
    // type.
    defaultDatabase_ = dfm::Resolve<TpFIBDatabase>(*this, defaultDatabaseName_);
}

bool TpFIBDataSet::SetProperty(const std::string& name, const vcl::TDfmValue& v) {
    if (name == "Database") return dfm::Ident(v, databaseName_);
    if (name == "Transaction") return dfm::Ident(v, transactionName_);
    if (name == "UpdateTransaction") return dfm::Ident(v, updateTransactionName_);
    if (name == "UpdateRecordTypes") {
        // Checked before the assignment, so a value of the wrong kind leaves the earlier set in
        // place.
        if (v.kind != vcl::TDfmValue::Set) return false;
        updateRecordTypes_ = v.items;
        return true;
    }
    if (name == "SelectSQL.Strings" || name == "SelectSQL") return dfm::Lines(v, selectSQL_);
    if (dfm::DesignInfo(name, v)) return true;
    return vcl::TComponent::SetProperty(name, v);
}

void TpFIBDataSet::Loaded() {
    database_ = dfm::Resolve<TpFIBDatabase>(*this, databaseName_);
    // Both transaction names are resolved independently and may lead to the same component.
    transaction_ = dfm::Resolve<TpFIBTransaction>(*this, transactionName_);
    updateTransaction_ = dfm::Resolve<TpFIBTransaction>(*this, updateTransactionName_);
}

bool TDataSource::SetProperty(const std::string& name, const vcl::TDfmValue& v) {
    if (name == "DataSet") return dfm::Ident(v, dataSetName_);
    if (dfm::DesignInfo(name, v)) return true;
    return vcl::TComponent::SetProperty(name, v);
}

void TDataSource::Loaded() {
    dataSet_ = dfm::Resolve<TpFIBDataSet>(*this, dataSetName_);
}

}  // namespace fib
