// Library exports.
