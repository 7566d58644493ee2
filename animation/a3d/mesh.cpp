/*
 * Streams vertices, index lists, string lists and fixed meshes in the layout of the animation
 * file. A mesh record is built from the list functions, which hand each element to a small lambda
 * and leave the counting to the shared vector helpers. Material and morph records use the same
 * list functions, so a change to an element's layout reaches them as well.
 */
#include "animation/a3d/mesh.h"

#include "animation/a3d/vector_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {
namespace {

constexpr std::int32_t record_version = 0;
// Stored sizes, for capping reservations by the bytes left.
constexpr std::size_t vertex_size = 28;

}  // namespace

io::OStream& operator<<(io::OStream& out, const MeshVertex& vertex) {
  io::write_int32(out, record_version);
  io::write_int32(out, vertex.x);
  io::write_int32(out, vertex.y);
  io::write_int32(out, vertex.z);
  io::write_int32(out, vertex.u);
  io::write_int32(out, vertex.v);
  return io::write_int32(out, vertex.color);
}

io::IStream& operator>>(io::IStream& in, MeshVertex& vertex) {
  std::int32_t version = 0;
  // The version has to be read to reach the fields, but its value selects nothing, as there is one
  // layout.
  io::read_int32(in, version);
  io::read_int32(in, vertex.x);
  io::read_int32(in, vertex.y);
  io::read_int32(in, vertex.z);
  io::read_int32(in, vertex.u);
  io::read_int32(in, vertex.v);
  return io::read_int32(in, vertex.color);
}

io::OStream& write_indices(io::OStream& out, const std::vector<std::int32_t>& indices) {
  return write_vector(out, indices,
                      [](io::OStream& o, std::int32_t index) { io::write_int32(o, index); });
}

io::IStream& read_indices(io::IStream& in, std::vector<std::int32_t>& indices) {
  return read_vector(in, indices, 4,
                     [](io::IStream& i, std::int32_t& index) { io::read_int32(i, index); });
}

io::OStream& write_vertices(io::OStream& out, const std::vector<MeshVertex>& vertices) {
  return write_vector(out, vertices, [](io::OStream& o, const MeshVertex& v) { o << v; });
}

io::IStream& read_vertices(io::IStream& in, std::vector<MeshVertex>& vertices) {
  return read_vector(in, vertices, vertex_size, [](io::IStream& i, MeshVertex& v) { i >> v; });
}

io::OStream& write_strings(io::OStream& out, const std::vector<std::string>& strings) {
  return write_vector(out, strings, [](io::OStream& o, const std::string& s) { o << s; });
}

io::IStream& read_strings(io::IStream& in, std::vector<std::string>& strings) {
  // 4 is the smallest stored string, a length with no characters after it.
  return read_vector(in, strings, 4, [](io::IStream& i, std::string& s) { io::read_string(i, s); });
}

io::OStream& operator<<(io::OStream& out, const StaticMesh& mesh) {
  io::write_int32(out, record_version);
  // Indices go before vertices, the reverse of the order in the struct; the reader depends on it.
  write_indices(out, mesh.indices);
  return write_vertices(out, mesh.vertices);
}

io::IStream& operator>>(io::IStream& in, StaticMesh& mesh) {
  std::int32_t version = 0;
  if (!io::stream_ok(io::read_int32(in, version))) return in;
  // Stops at a failed index list, since the vertex list can't be found without its end.
  if (!io::stream_ok(read_indices(in, mesh.indices))) return in;
  return read_vertices(in, mesh.vertices);
}

}  // namespace orvan::tandel::a3d
