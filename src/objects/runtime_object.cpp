/*
 * Ties each slide object to the constructor it owns, answering 0 without one.
 */
#include "objects/runtime_object.h"

DS_ABObj::DS_ABObj(std::unique_ptr<DS_ABObj_Constructor> constructor_) : constructor(std::move(constructor_)) {}

DS_ABObj::~DS_ABObj() = default;

int DS_ABObj::QueryConstructor() { return constructor ? constructor->QueryForObject(this) : 0; }
