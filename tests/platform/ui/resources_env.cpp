// Every platform widget test runs with a string table registered (the texts of the shared layers).
#include "kyp_resources_env.h"
