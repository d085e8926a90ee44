// Makes the data-access classes known to the form-description reader.
#pragma once

#include <string>

namespace fib {
// Gives the password that a loaded connection's parameter lines get when
// its form description holds none: the program's own setting.
using PasswordSetting = std::string (*)();

// TpFIBDatabase, TpFIBTransaction, TpFIBDataSet, TDataSource.
void RegisterClasses(PasswordSetting password = nullptr);
}  // namespace fib
