// Container names: a prefix and the local time of creation as fourteen digits.
#pragma once

#include <ctime>
#include <string>

namespace orvo::docker {

// "mysql" and 2024-03-05 14:07:02 give "mysql20240305140702".
std::string ContainerName(const std::string& prefix, const std::tm& local_time);

}  // namespace orvo::docker
