// Every designer core test runs with the builder's resources registered.
#include "kyp_resources_env.h"
