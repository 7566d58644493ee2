/*
 * Creates movie controls through a replaceable factory guarded by a mutex, and yields null while
 * none is installed.
 */
#include "platform/movie_control.h"

#include <mutex>

namespace platform {

namespace {

std::mutex gFactoryLock;
MovieControlFactory gFactory;

}  // namespace

std::unique_ptr<MovieControl> CreateMovieControl() {
  MovieControlFactory factory;
  {
    std::lock_guard<std::mutex> lock(gFactoryLock);
    // Calling a copy after unlocking lets a factory use SetMovieControlFactory without deadlock.
    factory = gFactory;
  }
  // No movie player exists on this platform.
  return factory ? factory() : nullptr;
}

MovieControlFactory SetMovieControlFactory(MovieControlFactory factory) {
  std::lock_guard<std::mutex> lock(gFactoryLock);
  MovieControlFactory previous = std::move(gFactory);
  gFactory = std::move(factory);
  return previous;
}

}  // namespace platform
