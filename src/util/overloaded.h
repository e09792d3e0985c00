#pragma once
// A visitor made of lambdas, one per alternative. Give it no generic lambda: then std::visit does not
// compile when a variant gains an alternative that no lambda takes.
namespace quelto {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace quelto
