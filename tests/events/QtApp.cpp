/*
 * Hands a new QtEnvironment to GoogleTest during static initialisation; GoogleTest owns and
 * deletes it.
 */
#include "QtApp.h"

namespace {
testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new events_test::QtEnvironment);
}  // namespace
