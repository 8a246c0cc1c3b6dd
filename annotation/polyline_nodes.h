// The "nodes" text of a stored polyline: for each segment its first and its
// second end, each point as "x:y", all points joined by ";". Shared ends
// thus appear twice and collapse into one vertex when read back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/qk_types.h"

// The most vertices accepted from a stored record. Hand-drawn polylines and
// outlines have far fewer; the bound keeps a damaged or hostile record from
// making the polyline allocate and draw without limit.
inline constexpr std::size_t max_polyline_vertices = 10000;

std::string format_polyline_nodes(const std::vector<QK_Line>& segments);

// The segments between consecutive vertices of `text`. Empty tokens are
// skipped; each token is read as "%d:%d", what it does not supply keeping
// the value of the point read before it ((0, 0) for the first), and a point
// equal to the vertex before it is dropped. Coordinates are clamped like
// every stored coordinate. Returns false, with no segments, when the text
// has more than max_polyline_vertices vertices.
bool parse_polyline_nodes(std::string_view text, std::vector<QK_Line>& segments);
