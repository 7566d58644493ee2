#pragma once
// The geometry and its stream records: vertices, fixed meshes, and vectors
// of int32 and of strings as the animation file stores them.
#include <cstdint>
#include <string>
#include <vector>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::tandel::a3d {

struct MeshVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  std::uint32_t color = 0;  // packed ARGB

  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

// Fixed geometry: entries 3k, 3k+1 and 3k+2 of `indices` are triangle k.
struct StaticMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::int32_t> indices;
};

io::OStream& operator<<(io::OStream& out, const MeshVertex& vertex);
io::IStream& operator>>(io::IStream& in, MeshVertex& vertex);
io::OStream& operator<<(io::OStream& out, const StaticMesh& mesh);
io::IStream& operator>>(io::IStream& in, StaticMesh& mesh);

io::OStream& write_indices(io::OStream& out, const std::vector<std::int32_t>& indices);
io::IStream& read_indices(io::IStream& in, std::vector<std::int32_t>& indices);
io::OStream& write_vertices(io::OStream& out, const std::vector<MeshVertex>& vertices);
io::IStream& read_vertices(io::IStream& in, std::vector<MeshVertex>& vertices);
io::OStream& write_strings(io::OStream& out, const std::vector<std::string>& strings);
io::IStream& read_strings(io::IStream& in, std::vector<std::string>& strings);

}  // namespace orvan::tandel::a3d
