#pragma once

namespace Quib {

class QuibAppBase;
// The program's one application object; null before it is built and after it
// is destroyed.
extern QuibAppBase* gQuibAppBase;

}  // namespace Quib
