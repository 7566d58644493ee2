#pragma once

namespace orvan::io {

class OStream;
class IStream;

// Base of every class whose objects travel through object streams. A class
// writes its own body and reads it back in the same order; its factory
// (factory.h) re-creates it by name when a stream is read.
class Object {
 public:
  virtual void write(OStream& stream) const = 0;
  virtual void read(IStream& stream) = 0;
  virtual ~Object() = default;
};

}  // namespace orvan::io
