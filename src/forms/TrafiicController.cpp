#include "forms/TrafiicController.h"
