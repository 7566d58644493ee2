// Keeps the world library non-empty while its folders are still filling.
namespace orvan::velmora {
int world_library_anchor = 0;
}
