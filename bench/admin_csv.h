// The reference of bench_admin's CSV export and import (bench/admin_csv.cpp): the employees of
// a company written as CSV, and CSV read into a company, with no checks. Each gives the
// process's exit status.
#pragma once
#include <string>

int reference_write(const std::string& installation, const std::string& sources, const std::string& company,
                    const std::string& path);
int reference_read(const std::string& installation, const std::string& sources, const std::string& company,
                   const std::string& path);
