// Platform seams.
