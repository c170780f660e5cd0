// Every platform test runs with a string table registered (the texts of file errors and encoding).
#include "kyp_resources_env.h"
