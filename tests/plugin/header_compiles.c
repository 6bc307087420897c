/* A host written in C includes the interface as it stands. */
#include "include/sorvanta.h"

/* Every export, taken with the types a C host sees: the list's signatures
 * must be those that sorvanta.h declares. */
#include "include/sorvanta_exports.h"

#define SLOT(result, name, parameters) result (SORVANTA_CALL *name) parameters;
struct Exports {
    SORVANTA_EXPORTS(SLOT)
};
#undef SLOT

#define ADDRESS(result, name, parameters) name,
const struct Exports sorvanta_exports_as_c = {
    SORVANTA_EXPORTS(ADDRESS)
};
#undef ADDRESS

/* The root keys are constant expressions of the handle type. */
static const SorvantaKey sorvanta_current_user = SORVANTA_KEY_CURRENT_USER;
const SorvantaKey *sorvanta_root_key_as_c = &sorvanta_current_user;
