#pragma once

#include "home/data/tamso_core/GraphqlRequest.h"
#include "home/data/tamso_core/GraphqlResponse.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

// Passes a request to the next link of a chain; empty after the last link.
using GraphqlForward = std::function<QCoro::Task<GraphqlResponseStream>(GraphqlRequest)>;

// One step of a client's chain. A link may change the request, answer it
// itself, or pass it on through `forward` (more than once, for a retry).
// Failures are raised as GraphqlLinkError.
class GraphqlLink
{
public:
    virtual ~GraphqlLink() = default;
    virtual QCoro::Task<GraphqlResponseStream> request(GraphqlRequest request, GraphqlForward forward) = 0;
};

using GraphqlLinks = std::vector<std::shared_ptr<GraphqlLink>>;

// The entry into `links` in order: each link's `forward` reaches the next one.
// Every forward keeps the whole chain alive, so a link may pass a request on
// again after its caller has moved on.
GraphqlForward chainLinks(GraphqlLinks links);
