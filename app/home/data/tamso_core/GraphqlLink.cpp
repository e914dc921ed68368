/*
 * Builds forwards lazily and recursively over one shared links vector. The forward at index calls
 * that link with a fresh forward to index + 1, and past the last link it is an empty function.
 */
#include "home/data/tamso_core/GraphqlLink.h"

namespace {

using SharedLinks = std::shared_ptr<const GraphqlLinks>;

GraphqlForward forwardAt(SharedLinks links, size_t index)
{
    if (index >= links->size())
        return {};
    return [links, index](GraphqlRequest request) {
        return (*links)[index]->request(std::move(request), forwardAt(links, index + 1));
    };
}

} // namespace

GraphqlForward chainLinks(GraphqlLinks links)
{
    return forwardAt(std::make_shared<const GraphqlLinks>(std::move(links)), 0);
}
