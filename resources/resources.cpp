/*
 * Finds a built-in resource's bytes by name, ignoring ASCII letter case.
 */
#include "resources/resources.h"

#include "common/text.h"

struct EmbeddedResource {
    const char* name;
    const uint8_t* data;
    std::size_t size;
};
extern const EmbeddedResource kEmbeddedResources[];

std::span<const uint8_t> FindResource(std::string_view name) {
    // The table ends at the first entry with a null name.
    for (const EmbeddedResource* r = kEmbeddedResources; r->name; ++r)
        if (EqualsNoCaseAscii(r->name, name)) return {r->data, r->size};
    return {};
}
