/*
 * Hands the password setting to TpFIBDatabase and registers factories for the four data-access
 * classes; it must run before a form description naming them is read, since the reader fails on an
 * unregistered name.
 */
#include "fib/FIBRegister.h"

#include "fib/FIBComponents.h"
#include "fib/FIBDatabase.h"

namespace fib {

void RegisterClasses(PasswordSetting password) {
    TpFIBDatabase::SetPasswordSetting(password);
    vcl::RegisterComponentClass("TpFIBDatabase", [](vcl::TComponent* o) { return new TpFIBDatabase(o); });
    vcl::RegisterComponentClass("TpFIBTransaction", [](vcl::TComponent* o) { return new TpFIBTransaction(o); });
    vcl::RegisterComponentClass("TpFIBDataSet", [](vcl::TComponent* o) { return new TpFIBDataSet(o); });
    vcl::RegisterComponentClass("TDataSource", [](vcl::TComponent* o) { return new TDataSource(o); });
}

}  // namespace fib
