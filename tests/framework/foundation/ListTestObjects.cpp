/*
 * Registers the TestLink class that its header declares for list tests.
 */
#include "tests/framework/foundation/ListTestObjects.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(TestLink);
