// Makes the data-access classes known to the form-description reader.
#pragma once

namespace fib {
// TpFIBDatabase, TpFIBTransaction, TpFIBDataSet, TDataSource.
void RegisterClasses();
}  // namespace fib
